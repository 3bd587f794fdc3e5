// FPDF_FORMHANDLE: a document's form environment. While a document has one, page rendering
// leaves widget annotations out and FPDF_FFLDraw draws them, so each field is drawn once.
#pragma once

#include "document_handle.hpp"

namespace folvane_pdf {

struct FormHandle {
  DocumentHandle* document = nullptr;  // nullptr once the document was closed
  // Highlight over fields: drawn only after FPDF_SetFormFieldHighlightColor was called.
  bool highlight_set = false;
  unsigned long highlight_color = 0;   // 0xRRGGBB (PDFium's FPDF_DWORD colour)
  unsigned char highlight_alpha = 100;
};

inline FormHandle* from_handle(FPDF_FORMHANDLE form) { return reinterpret_cast<FormHandle*>(form); }
inline FPDF_FORMHANDLE to_handle(FormHandle* form) { return reinterpret_cast<FPDF_FORMHANDLE>(form); }

}  // namespace folvane_pdf
