#pragma once
// Reads one rendered BGRA line of text: the ink mask, its bounding box, the baseline, and the ink
// and paper colours. Pure pixel work, no state.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace pdf_engine {

using Rgb = std::array<std::uint8_t, 3>;  // red, green, blue

// A borrowed BGRA picture: four bytes a pixel (blue, green, red, alpha), rows of width * 4 bytes
// from the top. Alpha is never read.
struct BgraView {
  const std::uint8_t* pixels = nullptr;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// x1 and y1 exclusive, in pixels.
struct PixelRect {
  std::uint64_t x0 = 0;
  std::uint64_t y0 = 0;
  std::uint64_t x1 = 0;
  std::uint64_t y1 = 0;
};

// One byte a pixel, 1 ink and 0 paper, rows from the top.
struct InkMask {
  std::vector<std::uint8_t> pixels;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint8_t at(std::uint64_t column, std::uint64_t row) const { return pixels[row * width + column]; }
};

struct InkAnalysis {
  InkMask mask;  // cut to the ink box
  // The ink box in pixels of the analysed picture; right and bottom exclusive.
  std::uint64_t left = 0;
  std::uint64_t top = 0;
  std::uint64_t right = 0;
  std::uint64_t bottom = 0;
  // The first row below the bodies of the letters.
  std::uint64_t baseline = 0;
  Rgb ink{};
  Rgb paper{};
};

// One 8-connected group of ink pixels; bounds inclusive.
struct InkComponent {
  std::vector<std::uint64_t> pixels;  // row * mask width + column, in visiting order
  std::uint64_t min_column = 0;
  std::uint64_t min_row = 0;
  std::uint64_t max_column = 0;
  std::uint64_t max_row = 0;
};

// Integer luminance 0..255 of a colour.
std::uint32_t luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The ink of the line whose box (the union of its word boxes) is `rect`; the analysis looks a
// little beyond it. Nothing when the area is too small, too even, or holds no ink of its own.
std::optional<InkAnalysis> ink_mask(const BgraView& picture, const PixelRect& rect);

// The part of `mask` under `rect`; outside the mask reads as paper.
InkMask crop_mask(const InkMask& mask, const PixelRect& rect);

// The components in the order a row-by-row scan meets their first pixel.
std::vector<InkComponent> ink_components(const InkMask& mask);

// The baseline guess: within the ink's lower half, the row below the biggest drop in ink count.
std::optional<std::uint64_t> find_baseline(const InkMask& mask);

// Ink sample keys hold luminance, red, green, blue from the lowest byte up.
std::vector<Rgb> colour_triples(const std::vector<std::uint32_t>& keys);

// Per channel, the value at index n / 2 of the sorted values. `colours` is not empty.
Rgb median_colour(const std::vector<Rgb>& colours);

}  // namespace pdf_engine
