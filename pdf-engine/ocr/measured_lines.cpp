/*
 * Turns recognised lines into block lines in two steps. The first joins each line's word boxes
 * into one pixel box and has the ink inside it analysed; the second maps the analysed edges and
 * baseline to page points. The recogniser's boxes only say where to look: the final rectangle and
 * size come from the ink.
 */
#include "ocr/measured_lines.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

// min and max that pass over a NaN operand.
float lesser(float a, float b) { return std::fmin(a, b); }
float greater(float a, float b) { return std::fmax(a, b); }

// Casting a NaN, negative or too large double to an unsigned integer is undefined, so those are
// caught first; the negated test also sends NaN to 0.
std::uint64_t to_pixel(double value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

std::vector<MeasuredLine> measure_ocr_lines(const std::vector<OcrLine>& lines, const BgraView& picture) {
  std::vector<MeasuredLine> measured;
  for (const OcrLine& line : lines) {
    std::string text = collect_ocr_boxes(line);
    // NaN marks an edge not yet set: the first word's number replaces it, because fmin and fmax
    // pass over NaN.
    float left = NAN, top = NAN, right = NAN, bottom = NAN;
    for (const OcrWord& word : line) {
      left = lesser(left, word.left);
      top = lesser(top, word.top);
      right = greater(right, word.right);
      bottom = greater(bottom, word.bottom);
    }
    // Rounding outwards keeps partly covered pixels: edges 10.2 and 20.1 become 10 and 21. An edge
    // still NaN becomes 0.
    const PixelRect box{to_pixel(std::floor(std::fmax(left, 0.0f))), to_pixel(std::floor(std::fmax(top, 0.0f))),
                        to_pixel(std::ceil(std::fmax(right, 0.0f))), to_pixel(std::ceil(std::fmax(bottom, 0.0f)))};
    auto analysis = ink_mask(picture, box);
    if (!analysis || trim_unicode_white_space(text).empty()) continue;
    measured.push_back({std::move(text), std::move(*analysis)});
  }
  return measured;
}

std::vector<app_core::BlockLine> ocr_block_lines(const std::vector<MeasuredLine>& lines,
                                                 const RegionPicture& region, float size_factor) {
  const float s = region.scale;
  // At scale 2 with origin 10, pixel 30 lies (30 + 10) / 2 = 20 points from the box's left edge,
  // or below its top edge, since page y runs upwards.
  const auto page_x = [&](std::uint64_t px) { return region.box_left + (static_cast<float>(px) + region.origin_x) / s; };
  const auto page_y = [&](std::uint64_t py) { return region.box_top - (static_cast<float>(py) + region.origin_y) / s; };
  std::vector<app_core::BlockLine> block_lines;
  block_lines.reserve(lines.size());
  for (const MeasuredLine& line : lines) {
    const InkAnalysis& a = line.analysis;
    const float x_a = page_x(a.right), y_a = page_y(a.top);
    const float x_b = page_x(a.left), y_b = page_y(a.bottom);
    app_core::BlockLine block_line;
    block_line.text = line.text;
    block_line.rect = {lesser(x_a, x_b), lesser(y_a, y_b), greater(x_a, x_b), greater(y_a, y_b)};
    block_line.baseline = page_y(a.baseline);
    // With a factor of 1.4, ink 20 pixels high above the baseline at scale 2 gives size 14.
    block_line.size = size_factor * static_cast<float>(a.baseline - a.top) / s;
    block_lines.push_back(std::move(block_line));
  }
  return block_lines;
}

}  // namespace pdf_engine
