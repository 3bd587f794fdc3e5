// FPDF_FONT from FPDFText_LoadStandardFont and FPDFText_LoadFont: a font added to a document.
//
// The font's dictionary stays in the document whatever happens to the handle; the handle holds
// what new text objects need of it (the dictionary, MuPDF's loaded font and the codes it writes
// characters with) and is freed by FPDFFont_Close. Text objects made with it keep their own
// references, so they outlive the handle.
#pragma once

#include <memory>

#include "document_handle.hpp"
#include "model/page_model.hpp"
#include "model/text_encoding.hpp"

namespace folvane_pdf {

// `dict` (an indirect reference to the font dictionary) and `desc` are PageFont's, so the font
// functions that read any FPDF_FONT (FPDFFont_GetBaseFontName, ...) read these too.
struct FontHandle : model::PageFont {
  FontHandle() { added_for_new_text = true; }
  pdf_document* doc = nullptr;
  std::shared_ptr<const model::FontCodes> codes;
};

// Null for a font that is not a FontHandle (a page's own font from FPDFTextObj_GetFont).
inline FontHandle* from_handle(FPDF_FONT font) {
  auto* page_font = reinterpret_cast<model::PageFont*>(font);
  return page_font && page_font->added_for_new_text ? static_cast<FontHandle*>(page_font) : nullptr;
}
inline FPDF_FONT to_handle(FontHandle* font) {
  return reinterpret_cast<FPDF_FONT>(static_cast<model::PageFont*>(font));
}

}  // namespace folvane_pdf
