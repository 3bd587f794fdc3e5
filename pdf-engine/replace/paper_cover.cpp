/*
 * Hides a line of text under a filled rectangle in the colour of its paper. The line's box is
 * padded, the colour is tallied from a rendering along a ring just outside a box, and the
 * rectangle goes on top of the page's objects. No state is shared between the steps, but the
 * rendering must predate the cover, or the cover itself would be sampled as paper.
 */
#include "replace/paper_cover.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "replace/page_objects.hpp"
#include "replace/picked_block.hpp"

namespace pdf_engine {

// The padding follows the text size between two limits: size 12 gives 0.96, size 4 is raised from
// 0.32 to 0.4, and size 20 is held at 1.5.
PageRect line_box(const app_core::BlockLine& line) {
  const float pad = std::min(1.5f, std::max(0.4f, 0.08f * line.size));
  const auto& r = line.rect;
  return PageRect{std::fmin(r.left, r.right) - pad, std::fmin(r.bottom, r.top) - pad,
                  std::fmax(r.left, r.right) + pad, std::fmax(r.bottom, r.top) + pad};
}

Rgba sample_paper_colour(const RegionPicture& raster, const PageRect& box) {
  auto column_of = [&](float x) { return raster.scale * (x - raster.box_left) - raster.origin_x; };
  // Rows count downwards while page points count upwards, hence the swapped subtraction. At scale
  // 4 with no origin offset, a point 10 below `box_top` falls on row 40.
  auto row_of = [&](float y) { return raster.scale * (raster.box_top - y) - raster.origin_y; };
  // Whole pixel positions that never overflow: the ring is walked in 64-bit arithmetic from
  // values held well inside that range.
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  auto whole = [&](double v) { return std::clamp<std::int64_t>(saturating_int64(v), -kFar, kFar); };
  // Edges round outwards, so the ring stays clear of a partly covered pixel: columns 10.3 to 20.2
  // become 10 and 21, and the ring runs along 8 and 23.
  const std::int64_t left = whole(std::floor(column_of(box.left)));
  const std::int64_t right = whole(std::ceil(column_of(box.right)));
  const std::int64_t top = whole(std::floor(row_of(box.top)));
  const std::int64_t bottom = whole(std::ceil(row_of(box.bottom)));

  const auto width = static_cast<std::int64_t>(raster.width);
  const auto height = static_cast<std::int64_t>(raster.height);
  std::map<std::uint32_t, std::uint64_t> tally;
  auto count = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const unsigned char* p = raster.pixels.data() + (static_cast<std::size_t>(y) * raster.width + static_cast<std::size_t>(x)) * 4;
    // The bytes lie blue, green, red; they are packed with red highest, and the fourth byte is
    // ignored.
    tally[(std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]] += 1;
  };
  // Only the parts of the ring that can lie on the rendering are walked.
  const std::int64_t x0 = std::max(left - 2, std::int64_t{-1}), x1 = std::min(right + 2, width);
  // Clamping to one pixel beyond the rendering bounds the walk however large the box is, and
  // `count` drops those outer positions.
  const std::int64_t y0 = std::max(top - 2, std::int64_t{-1}), y1 = std::min(bottom + 2, height);
  for (std::int64_t x = x0; x <= x1; ++x) {
    count(x, top - 2);
    count(x, bottom + 2);
  }
  for (std::int64_t y = y0; y <= y1; ++y) {
    count(left - 2, y);
    count(right + 2, y);
  }
  if (tally.empty()) return Rgba{255, 255, 255, 255};
  // On a tie the smallest packed colour wins, as the map is walked in ascending order and the
  // first maximum is kept.
  auto most = std::max_element(tally.begin(), tally.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  return Rgba{static_cast<std::uint8_t>(most->first >> 16), static_cast<std::uint8_t>(most->first >> 8),
              static_cast<std::uint8_t>(most->first), 255};
}

EngineResult<void> cover_rect(const PdfiumCalls& library, FPDF_PAGE page, const PageRect& box, Rgba colour) {
  FPDF_PAGEOBJECT path = library.FPDFPageObj_CreateNewPath(box.left, box.bottom);
  if (path == nullptr) return engine_failure(object_failure("make a cover"));
  // The chain stops at the first call that fails, and the unfinished path is then freed.
  const bool made = library.FPDFPath_MoveTo(path, box.left, box.bottom) &&
                    library.FPDFPath_LineTo(path, box.right, box.bottom) &&
                    library.FPDFPath_LineTo(path, box.right, box.top) &&
                    library.FPDFPath_LineTo(path, box.left, box.top) && library.FPDFPath_Close(path) &&
                    library.FPDFPageObj_SetFillColor(path, colour[0], colour[1], colour[2], colour[3]) &&
                    library.FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
  if (!made) {
    library.FPDFPageObj_Destroy(path);
    return engine_failure(object_failure("make a cover"));
  }
  // A page whose content the library cannot take objects into refuses the cover; the path is
  // then still ours to free, and the line is not covered.
  const int count = library.FPDFPage_CountObjects(page);
  // Inserting at the current count appends the cover, so it paints over what is there and anything
  // added later paints over it. The indexed insert is used because it reports refusal.
  if (count < 0 || !library.FPDFPage_InsertObjectAtIndex(page, path, static_cast<size_t>(count))) {
    library.FPDFPageObj_Destroy(path);
    return engine_failure(object_failure("place a cover"));
  }
  return {};
}

}  // namespace pdf_engine
