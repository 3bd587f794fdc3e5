// FPDF_FONT from FPDFText_LoadStandardFont and FPDFText_LoadFont: a font added to a document.
//
// The font's dictionary stays in the document whatever happens to the handle; the handle holds
// what new text objects need of it (the dictionary, MuPDF's loaded font and the codes it writes
// characters with) and is freed by FPDFFont_Close. Text objects made with it keep their own
// references, so they outlive the handle.
#pragma once

#include <memory>

#include "document_handle.hpp"
#include "model/text_encoding.hpp"

namespace folvane_pdf {

struct FontHandle {
  pdf_document* doc = nullptr;
  std::shared_ptr<pdf_obj> dict;  // indirect reference to the font dictionary
  std::shared_ptr<pdf_font_desc> desc;
  std::shared_ptr<const model::FontCodes> codes;
};

inline FontHandle* from_handle(FPDF_FONT font) { return reinterpret_cast<FontHandle*>(font); }
inline FPDF_FONT to_handle(FontHandle* font) { return reinterpret_cast<FPDF_FONT>(font); }

}  // namespace folvane_pdf
