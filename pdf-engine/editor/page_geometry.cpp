/*
 * Works out where a page's visible area sits in its own coordinates and converts points and
 * rectangles from the shown page back into them. page_geometry gathers corner, unrotated size and
 * rotation from the library, and shown_to_page undoes the rotation with those values. Both systems
 * have y pointing upwards.
 */
#include "editor/page_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "editor/document_page.hpp"

namespace pdf_engine {

namespace {

struct BoxCorner {
  bool found = false;
  float left = 0;
  float bottom = 0;
};

// A box's lower-left corner whatever order its corners are written in.
template <class Getter>
BoxCorner box_corner(Getter get_box) {
  float left = 0, bottom = 0, right = 0, top = 0;
  BoxCorner corner;
  corner.found = get_box(&left, &bottom, &right, &top) != 0;
  corner.left = left;
  corner.bottom = bottom;
  if (corner.found) {
    // A box written as 612 792 0 0 still gives the corner 0, 0.
    corner.left = std::min(right, left);
    corner.bottom = std::min(top, bottom);
  }
  return corner;
}

}  // namespace

PageGeometry page_geometry(const PdfiumCalls& library, FPDF_PAGE page) {
  PageGeometry geometry;
  int rotation = library.FPDFPage_GetRotation(page);
  // An answer outside 0 to 3 is treated as an unturned page.
  if (rotation < 0 || rotation > 3) rotation = 0;
  const float shown_width = library.FPDF_GetPageWidthF(page);
  const float shown_height = library.FPDF_GetPageHeightF(page);

  const BoxCorner media = box_corner([&](float* l, float* b, float* r, float* t) {
    return library.FPDFPage_GetMediaBox(page, l, b, r, t);
  });
  BoxCorner crop = box_corner([&](float* l, float* b, float* r, float* t) {
    return library.FPDFPage_GetCropBox(page, l, b, r, t);
  });
  if (!crop.found) {
    crop.left = media.left;
    crop.bottom = media.bottom;
  }
  // The larger corner of the two boxes wins: a crop box starting at 36 inside a media box at 0
  // gives 36, one starting at -10 gives 0.
  if (media.found) {
    // fmax lets a value that is not a number give way to the other box's value.
    geometry.left = std::fmax(media.left, crop.left);
    geometry.bottom = std::fmax(media.bottom, crop.bottom);
  } else if (crop.found) {
    geometry.left = crop.left;
    geometry.bottom = crop.bottom;
  }
  // The library reports the size after rotation. A 612 by 792 page turned by 90 degrees arrives as
  // 792 by 612 and is swapped back here.
  const bool turned = rotation == 1 || rotation == 3;
  geometry.width = turned ? shown_height : shown_width;
  geometry.height = turned ? shown_width : shown_height;
  geometry.rotation = static_cast<std::uint8_t>(rotation);
  return geometry;
}

EngineResult<PageGeometry> document_page_geometry(EngineState& state, const std::string& id,
                                                  std::uint32_t page_index) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  if (state.library == nullptr) return engine_failure("The PDF engine is not running.");
  auto page = load_document_page(*state.library, (*document)->pdf.handle(), page_index);
  if (!page) return engine_failure(std::move(page).error());
  return page_geometry(*state.library, page->get());
}

PagePoint shown_to_page(const PageGeometry& g, float x, float y) {
  const float l = g.left, b = g.bottom, w = g.width, h = g.height;
  switch (g.rotation) {
    // After one quarter turn the shown lower-left corner, 0, 0, is the page's lower-right corner,
    // l + w, b.
    case 1: return {l + w - y, b + x};
    case 2: return {l + w - x, b + h - y};
    case 3: return {l + y, b + h - x};
    default: return {l + x, b + y};
  }
}

// Rotation can swap which corner is lower or further left, so the edges are sorted again. On a
// 595.276 by 841.89 page at the origin, turned once, the shown box 50, 450, 250, 550 becomes
// 45.276, 50, 145.276, 250.
PageRect shown_rect_to_page(const PageGeometry& geometry, const PageRect& shown) {
  const PagePoint a = shown_to_page(geometry, shown.left, shown.bottom);
  const PagePoint c = shown_to_page(geometry, shown.right, shown.top);
  return {std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

}  // namespace pdf_engine
