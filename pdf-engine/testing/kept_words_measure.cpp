/*
 * Measures how scanned words compare before and after an edit. words_on_band picks a line's words
 * and word_picture renders a word's box; such pictures can then be compared by changed_pixels or
 * measured by ink_stroke, whose widths same_stroke weighs against each other.
 */
#include "testing/kept_words_measure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fonts/ink_measures.hpp"
#include "raster/ink_analysis.hpp"
#include "testing/ocr_test_pages.hpp"

namespace pdf_engine::testing {

namespace {

// Light scanner noise moves a pixel's grey by a few steps; ink drawn anew or covered moves it
// by far more.
constexpr std::uint32_t kNoiseStep = 48;

}  // namespace

std::uint64_t changed_pixels(const RegionPicture& before, const RegionPicture& after) {
  // Pictures of different sizes cannot be matched up, so every pixel of `before` counts as
  // changed.
  if (before.width != after.width || before.height != after.height) return before.width * before.height;
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i + 3 < before.pixels.size(); i += 4) {
    // Pixels are stored blue first, hence the reversed indexes; alpha is ignored. A difference of
    // 48 still passes as noise, 49 counts.
    const auto a = luminance(before.pixels[i + 2], before.pixels[i + 1], before.pixels[i]);
    const auto b = luminance(after.pixels[i + 2], after.pixels[i + 1], after.pixels[i]);
    changed += (a > b ? a - b : b - a) > kNoiseStep;
  }
  return changed;
}

std::optional<float> ink_stroke(const RegionPicture& picture) {
  const auto analysis = ink_mask(bgra_view(picture), {0, 0, picture.width, picture.height});
  if (!analysis) return std::nullopt;
  return stroke_width(analysis->mask);
}

RegionPicture word_picture(const Document& document, const ReadWord& word, float scale) {
  return render_region(document, 0, word.left, word.bottom, word.right, word.top, scale);
}

std::vector<ReadWord> words_on_band(const ReadPage& page, float bottom, float top) {
  std::vector<ReadWord> out;
  for (const ReadWord& word : page.words) {
    const float middle = (word.bottom + word.top) / 2;
    if (middle >= bottom && middle <= top) out.push_back(word);
  }
  std::sort(out.begin(), out.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  return out;
}

bool same_stroke(float stroke, float neighbours) {
  // Neighbours of width 2.0 accept strokes from about 1.7 to 2.3; a neighbour width of zero
  // matches nothing.
  return neighbours > 0 && std::fabs(stroke - neighbours) <= kSameStrokeShare * neighbours;
}

}  // namespace pdf_engine::testing
