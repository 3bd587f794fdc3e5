/*
 * Turns a highlight, cover or outline request into a rectangle drawn as page content. add_mark
 * checks the rectangle first, then hands change_one_page a callback. That callback picks the paint
 * with paint_of, loads the page, maps the shown rectangle into the page's own coordinates and lets
 * draw_mark build the path. Library failures travel back as EngineError values that name the step
 * that failed.
 */
#include "editor/marks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/hex_color.hpp"
#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {

namespace {

// How one mark kind is painted.
struct MarkPaint {
  // Has no default value, so each branch of paint_of has to assign it.
  std::array<uint8_t, 4> color;  // red, green, blue, alpha
  bool fill = false;
  bool stroke = false;
  float stroke_width = 0;
  bool multiply = false;
};

// The last branch uses std::get without a test, so a further mark kind without its own branch
// would throw std::bad_variant_access here.
MarkPaint paint_of(const app_core::Mark& mark) {
  MarkPaint paint;
  if (const auto* highlight = std::get_if<app_core::HighlightMark>(&mark)) {
    paint.color = parse_hex_color(highlight->color);
    // Replaces whatever alpha the parser gave: 150 of 255 is about 59 percent, so the tint stays
    // partly see-through.
    paint.color[3] = 150;
    paint.fill = true;
    paint.multiply = true;
  } else if (const auto* cover = std::get_if<app_core::CoverMark>(&mark)) {
    paint.color = parse_hex_color(cover->color);
    paint.fill = true;
  } else {
    const auto& outline = std::get<app_core::OutlineMark>(mark);
    paint.color = parse_hex_color(outline.color);
    paint.stroke = true;
    // NaN falls to the thinnest line rather than reaching the library.
    paint.stroke_width = std::min(std::max(outline.width, 0.25f), 24.0f);
    // With NaN as first argument std::max and std::min both hand NaN back, so the clamp above lets
    // it through; the negated comparison is true for NaN and catches it.
    if (!(paint.stroke_width >= 0.25f)) paint.stroke_width = 0.25f;
  }
  return paint;
}

EngineError path_failure(const char* call) {
  return pdf_error_message(BindingFailure{std::string("The PDF library could not draw the mark (") +
                                          call + ")."});
}

// Builds the rectangle path and puts it on the page, last in its object list.
EngineResult<void> draw_mark(FPDF_PAGE page, const PageRect& r, const MarkPaint& paint) {
  const PdfiumCalls& library = pdfium();
  FPDF_PAGEOBJECT path = library.FPDFPageObj_CreateNewPath(r.left, r.bottom);
  if (path == nullptr) return app_core::unexpected(path_failure("new path"));
  // Until the page accepts the path it belongs to this function, so each earlier exit must go
  // through here to destroy it.
  auto fail = [&](const char* call) {
    library.FPDFPageObj_Destroy(path);
    return app_core::unexpected(path_failure(call));
  };
  const auto& c = paint.color;
  if (!library.FPDFPath_MoveTo(path, r.left, r.bottom)) return fail("move");
  if (paint.stroke) {
    // Strokes are drawn opaque: the alpha in c[3] is used for fills only.
    if (!library.FPDFPageObj_SetStrokeColor(path, c[0], c[1], c[2], 255)) return fail("stroke colour");
    if (!library.FPDFPageObj_SetStrokeWidth(path, paint.stroke_width)) return fail("stroke width");
  }
  if (paint.fill && !library.FPDFPageObj_SetFillColor(path, c[0], c[1], c[2], c[3])) {
    return fail("fill colour");
  }
  int fill_mode = paint.fill ? FPDF_FILLMODE_WINDING : FPDF_FILLMODE_NONE;
  if (!library.FPDFPath_SetDrawMode(path, fill_mode, paint.stroke ? 1 : 0)) return fail("draw mode");
  if (!library.FPDFPath_Close(path)) return fail("close");
  if (!library.FPDFPath_LineTo(path, r.left, r.top)) return fail("line");
  if (!library.FPDFPath_LineTo(path, r.right, r.top)) return fail("line");
  if (!library.FPDFPath_LineTo(path, r.right, r.bottom)) return fail("line");
  if (!library.FPDFPath_Close(path)) return fail("close");
  if (!library.FPDFPath_MoveTo(path, r.right, r.top)) return fail("move");
  // Multiply can only darken, so black letters under a highlight stay black while white paper
  // takes the tint.
  if (paint.multiply) library.FPDFPageObj_SetBlendMode(path, "Multiply");
  // A page whose content cannot be parsed takes no object; the path then stays ours to drop.
  const int count = library.FPDFPage_CountObjects(page);
  // Using the object count as the index appends the path, which paints it over everything already
  // on the page.
  if (count < 0 || !library.FPDFPage_InsertObjectAtIndex(page, path, static_cast<size_t>(count))) {
    return fail("insert");
  }
  // The page owns the path from here on, so this failure must not go through fail, which would
  // destroy it a second time. Generating the content writes the new object into the page's content
  // stream; without it a saved file would lack the mark.
  if (!library.FPDFPage_GenerateContent(page)) {
    return app_core::unexpected(pdf_error_message(LibraryErrorCode{1}));
  }
  return {};
}

EngineResult<void> mark_page(Document& document, const app_core::Placement& at,
                             const MarkPaint& paint) {
  auto page = load_document_page(pdfium(), document.pdf.handle(), at.page);
  if (!page) return app_core::unexpected(std::move(page).error());
  const app_core::Rect& shown = at.rect;
  // The placement is in the coordinates of the page as shown, with any rotation applied, while
  // path points need unrotated page coordinates.
  PageRect rect = shown_rect_to_page(page_geometry(pdfium(), page->get()),
                                     PageRect{shown.left, shown.bottom, shown.right, shown.top});
  return draw_mark(page->get(), rect, paint);
}

}  // namespace

EngineResult<app_core::EditReply> add_mark(EngineState& state, const std::string& id,
                                           app_core::Placement at, app_core::Mark mark) {
  const app_core::Rect& r = at.rect;
  // Written so that a NaN edge also counts as too small; endless edges cannot be drawn either.
  bool finite = std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) &&
                std::isfinite(r.top);
  // Edges from 100 to 100.4 are refused and 100 to 100.5 pass. Swapped edges give a negative size
  // and are refused too, not reordered.
  if (!finite || !(r.right - r.left >= 0.5f) || !(r.top - r.bottom >= 0.5f)) {
    return engine_failure("Drag across the part of the page to mark.");
  }
  // The callback borrows at and mark by reference, so it may only run while add_mark is still on
  // the stack.
  return change_one_page(state, id, at.page,
                         [&](Document& document) { return mark_page(document, at, paint_of(mark)); });
}

}  // namespace pdf_engine
