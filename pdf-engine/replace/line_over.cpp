/*
 * Text is set first and aligned afterwards: the font chooser yields the index of a page object,
 * that object's rectangle is measured, and its distance from the old edges becomes one horizontal
 * move.
 */
#include "replace/line_over.hpp"

#include "replace/page_objects.hpp"

namespace pdf_engine {

// With old edges 100 to 200 and new text at 100 to 230, Right gives -30 and Center -15.
float alignment_shift(app_core::Align align, float old_left, float old_right, float new_left, float new_right) {
  switch (align) {
    case app_core::Align::Left: return old_left - new_left;
    case app_core::Align::Right: return old_right - new_right;
    case app_core::Align::Center: return (old_left + old_right - new_left - new_right) * 0.5f;
  }
  return 0;
}

EngineResult<void> set_line_over(const LineOverContext& context, Document& document, FPDF_PAGE page,
                                 int first_object, const std::string& text, float old_left,
                                 float old_right, float baseline) {
  const PdfiumCalls& library = pdfium();
  auto chosen = context.choose_font(document, page, first_object, text, baseline);
  if (!chosen) return engine_failure(std::move(chosen).error());
  auto placed = page_object_rect(library, page, chosen->index);
  if (!placed) return engine_failure(std::move(placed).error());
  const float shift = alignment_shift(context.align, old_left, old_right, placed->left, placed->right);
  if (shift_is_worth_making(shift)) {
    auto moved = shift_page_object(library, page, chosen->index, shift);
    if (!moved) return moved;
  }
  // The rectangle was measured before the move, so the shift is passed along to test where the
  // text ends up.
  if (context.notes != nullptr && runs_past_edge(placed->left, placed->right, shift, context.page_left, context.page_right)) {
    context.notes->add(kPastTheEdgeNote);
  }
  return {};
}

}  // namespace pdf_engine
