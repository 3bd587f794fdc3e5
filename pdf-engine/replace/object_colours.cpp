/*
 * Walks the page's objects by index until the library returns null, and writes the fill and stroke
 * just read back to each text or path object; objects nested in a form are not reached.
 */
#include "replace/object_colours.hpp"

namespace pdf_engine {

void reapply_object_colours(const PdfiumCalls& library, FPDF_PAGE page) {
  for (int index = 0;; ++index) {
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
    if (object == nullptr) return;
    const int type = library.FPDFPageObj_GetType(object);
    if (type != FPDF_PAGEOBJ_TEXT && type != FPDF_PAGEOBJ_PATH) continue;
    unsigned int r = 0, g = 0, b = 0, a = 0;
    if (library.FPDFPageObj_GetFillColor(object, &r, &g, &b, &a)) library.FPDFPageObj_SetFillColor(object, r, g, b, a);
    if (library.FPDFPageObj_GetStrokeColor(object, &r, &g, &b, &a)) library.FPDFPageObj_SetStrokeColor(object, r, g, b, a);
  }
}

}  // namespace pdf_engine
