/*
 * Works out which strip of a page an edit may repaint and counts the pixels that changed
 * elsewhere. The strip comes from the block in page points; the count turns it into pixel rows
 * using the scale and origin of the earlier rendering, and the result can be held against the
 * budget. No state is kept between calls.
 */
#include "replace/edit_band.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace pdf_engine {

// Needs at least one line: with none, the index of the last line but one would wrap round.
float extra_line_spacing(const app_core::Block& block) {
  const auto& lines = block.lines;
  if (lines.size() == 1) return 1.2f * lines.front().size;
  return lines[lines.size() - 2].baseline - lines.back().baseline;
}

EditBand edit_band_for(const app_core::Block& block, std::size_t text_count) {
  // Starting at 1 keeps the margin at 0.6 points or more for tiny text.
  float largest_size = 1.0f;
  float top = std::numeric_limits<float>::lowest();
  float bottom = std::numeric_limits<float>::max();
  for (const auto& line : block.lines) {
    largest_size = std::max(largest_size, line.size);
    top = std::max(top, line.rect.top);
    bottom = std::min(bottom, line.rect.bottom);
  }
  if (!block.lines.empty() && text_count > block.lines.size()) {
    const auto surplus = static_cast<float>(text_count - block.lines.size());
    // Three texts on a single line of size 10 at baseline 700 reach 700 - 2 x 12 - 3 = 673, the
    // last 3 leaving room for descenders.
    const float lowest_baseline =
        block.lines.back().baseline - surplus * extra_line_spacing(block) - 0.3f * largest_size;
    bottom = std::min(bottom, lowest_baseline);
  }
  const float a = bottom - kBandMargin * largest_size;
  const float b = top + kBandMargin * largest_size;
  // Without lines the extremes are still the wrong way round, and ordering them yields a band over
  // everything.
  return EditBand{std::min(a, b), std::max(a, b)};
}

std::uint64_t change_budget(const RegionPicture& before) {
  // Whole-number division: 918 x 1188 pixels give 109 + 60 = 169.
  return before.width * before.height / 10000 + 60;
}

std::uint64_t count_changed_pixels(const RegionPicture& before, const RegionPicture& after,
                                   const EditBand& band) {
  if (before.width != after.width || before.height != after.height ||
      before.pixels.size() != after.pixels.size()) {
    return before.width * before.height;
  }
  auto column_of = [&](float x) { return before.scale * (x - before.box_left) - before.origin_x; };
  // Page heights grow upwards and rows downwards, so the band's high edge becomes the top limit.
  auto row_of = [&](float y) { return before.scale * (before.box_top - y) - before.origin_y; };
  // Limits this far out let the band span the full width.
  const float left_limit = column_of(-100000.0f);
  const float right_limit = column_of(100000.0f);
  const float top_limit = row_of(band.high);
  const float bottom_limit = row_of(band.low);

  std::uint64_t changed = 0;
  const std::uint64_t stride = before.width * 4;
  for (std::uint64_t r = 0; r < before.height; ++r) {
    const float row_centre = static_cast<float>(r) + 0.5f;
    const bool row_in_band = top_limit <= row_centre && row_centre < bottom_limit;
    const unsigned char* a = before.pixels.data() + r * stride;
    const unsigned char* b = after.pixels.data() + r * stride;
    for (std::uint64_t c = 0; c < before.width; ++c, a += 4, b += 4) {
      const bool differs = std::abs(a[0] - b[0]) > 40 || std::abs(a[1] - b[1]) > 40 ||
                           std::abs(a[2] - b[2]) > 40;
      if (!differs) continue;
      if (row_in_band) {
        const float column_centre = static_cast<float>(c) + 0.5f;
        if (left_limit <= column_centre && column_centre < right_limit) continue;
      }
      ++changed;
    }
  }
  return changed;
}

}  // namespace pdf_engine
