/*
 * Passes once over the page's objects and keeps the index of each that is text, is invisible and
 * has its centre in a box. The page is only read, so the indices hold until its objects are added,
 * removed or reordered.
 */
#include "replace/hidden_text.hpp"

#include <algorithm>

#include "replace/page_objects.hpp"

namespace pdf_engine {

std::vector<std::size_t> find_hidden_text_in_boxes(const PdfiumCalls& library, FPDF_PAGE page,
                                                   std::span<const PageRect> boxes) {
  std::vector<std::size_t> found;
  const int count = library.FPDFPage_CountObjects(page);
  for (int index = 0; index < count; ++index) {
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
    if (object == nullptr || library.FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) continue;
    if (library.FPDFTextObj_GetTextRenderMode(object) != FPDF_TEXTRENDERMODE_INVISIBLE) continue;
    const auto rect = page_object_rect(library, page, index);
    if (!rect) continue;
    const float x = (rect->left + rect->right) * 0.5f;
    const float y = (rect->bottom + rect->top) * 0.5f;
    // An object from x 100 to 180 counts by its centre, 140, even if the box ends at 140.
    const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const PageRect& box) {
      return box.left <= x && x <= box.right && box.bottom <= y && y <= box.top;
    });
    if (inside) found.push_back(static_cast<std::size_t>(index));
  }
  return found;
}

}  // namespace pdf_engine
