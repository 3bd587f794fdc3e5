#include "replace/letter_choice.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace pdf_engine {

namespace {

std::int64_t nearest(float value) { return static_cast<std::int64_t>(std::round(value)); }

// A coverage byte as a value 0..1: the quotient looked up rather than divided for every sample.
struct CoverageValues {
  float of[256]{};
  constexpr CoverageValues() {
    for (int byte = 0; byte < 256; ++byte) of[byte] = static_cast<float>(byte) / 255.0f;
  }
};
constexpr CoverageValues kCoverage;

float coverage_at(const PageLetter& letter, std::int64_t column, std::int64_t row) {
  if (column < 0 || row < 0 || static_cast<std::uint64_t>(column) >= letter.width ||
      static_cast<std::uint64_t>(row) >= letter.height) {
    return 0.0f;
  }
  return kCoverage.of[letter.coverage[static_cast<std::size_t>(row) * letter.width + static_cast<std::size_t>(column)]];
}

// One row of a letter's picture, paper outside; the pointer is null for a row outside.
float coverage_in_row(const PageLetter& letter, const std::uint8_t* row, std::int64_t column) {
  if (row == nullptr || column < 0 || static_cast<std::uint64_t>(column) >= letter.width) return 0.0f;
  return kCoverage.of[row[column]];
}

const std::uint8_t* letter_row(const PageLetter& letter, std::int64_t row) {
  if (row < 0 || static_cast<std::uint64_t>(row) >= letter.height) return nullptr;
  return letter.coverage.data() + static_cast<std::size_t>(row) * letter.width;
}

}  // namespace

bool ink_is_near(const Rgb& letter, const Rgb& block) {
  for (std::size_t channel = 0; channel < 3; ++channel) {
    if (std::abs(int{letter[channel]} - int{block[channel]}) > kLetterColourTolerance) return false;
  }
  return true;
}

GlyphFacts mark_glyph_mask(const GlyphCoverage& glyph) {
  GlyphFacts facts;
  facts.min_x = glyph.left;
  facts.min_y = glyph.top;
  facts.max_x = glyph.left + glyph.width;
  facts.max_y = glyph.top + glyph.height;
  const std::int64_t mask_width = facts.mask_width();
  facts.mask.assign(static_cast<std::size_t>(mask_width * facts.mask_height()), 0);
  for (std::uint32_t row = 0; row < glyph.height; ++row) {
    for (std::uint32_t column = 0; column < glyph.width; ++column) {
      if (glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column] >= 0.5f) {
        facts.mask[static_cast<std::size_t>(row * mask_width + column)] = 1;
      }
    }
  }
  return facts;
}

std::int64_t LetterPiece::scaled_width() const { return nearest(static_cast<float>(letter->width) * scale); }
std::int64_t LetterPiece::scaled_height() const { return nearest(static_cast<float>(letter->height) * scale); }

float sample_letter(const PageLetter& letter, float x, float y) {
  const float x0 = std::floor(x);
  const float y0 = std::floor(y);
  const float fx = x - x0;
  const float fy = y - y0;
  const auto column = static_cast<std::int64_t>(x0);
  const auto row = static_cast<std::int64_t>(y0);
  return coverage_at(letter, column, row) * (1 - fx) * (1 - fy) + coverage_at(letter, column + 1, row) * fx * (1 - fy) +
         coverage_at(letter, column, row + 1) * (1 - fx) * fy + coverage_at(letter, column + 1, row + 1) * fx * fy;
}

namespace {

// The mean stroke width of a shape: twice its ink over its edge pixels (ink with paper beside it
// across or down), so a bar w pixels wide and long reads w.
template <class IsInk>
std::optional<float> stroke_width(std::int64_t width, std::int64_t height, IsInk&& is_ink) {
  std::int64_t ink = 0, edge = 0;
  for (std::int64_t y = 0; y < height; ++y)
    for (std::int64_t x = 0; x < width; ++x) {
      if (!is_ink(x, y)) continue;
      ++ink;
      const bool inside = x > 0 && x + 1 < width && y > 0 && y + 1 < height && is_ink(x - 1, y) &&
                          is_ink(x + 1, y) && is_ink(x, y - 1) && is_ink(x, y + 1);
      edge += inside ? 0 : 1;
    }
  if (edge == 0) return std::nullopt;
  return 2.0f * static_cast<float>(ink) / static_cast<float>(edge);
}

// A shape whose mean stroke is much of its own width or height is one stem (l, i, a full stop)
// or a blot, which tells no weight.
std::optional<float> of_strokes(std::optional<float> stroke, std::int64_t width, std::int64_t height) {
  if (!stroke || *stroke > 0.4f * static_cast<float>(std::min(width, height))) return std::nullopt;
  return stroke;
}

std::optional<float> glyph_stroke(const GlyphFacts& glyph) {
  const std::int64_t w = glyph.mask_width(), h = glyph.mask_height();
  if (static_cast<std::int64_t>(glyph.mask.size()) < w * h) return std::nullopt;
  return of_strokes(stroke_width(w, h, [&](std::int64_t x, std::int64_t y) { return glyph.mask[y * w + x] != 0; }),
                    w, h);
}

std::optional<float> letter_stroke(const PageLetter& letter) {
  const auto w = static_cast<std::int64_t>(letter.width), h = static_cast<std::int64_t>(letter.height);
  if (static_cast<std::int64_t>(letter.coverage.size()) < w * h) return std::nullopt;
  return of_strokes(
      stroke_width(w, h, [&](std::int64_t x, std::int64_t y) { return letter.coverage[y * w + x] >= 128; }), w, h);
}

}  // namespace

bool same_weight(const GlyphFacts& glyph, const PageLetter& letter, float scale) {
  const std::optional<float> drawn = glyph_stroke(glyph), cut = letter_stroke(letter);
  // Strokes of two pixels or less are too coarse to tell weights apart.
  if (!drawn || !cut || *drawn < 2.5f) return true;
  const float ratio = *cut * scale / *drawn;
  return ratio <= kSameWeightStrokeRatio && ratio >= 1.0f / kSameWeightStrokeRatio;
}

std::optional<LetterFit> letter_fit(float glyph_height, const GlyphFacts& glyph, const PageLetter& letter) {
  const float m = glyph_height;
  const auto ink_height = static_cast<float>(letter.ink_height);
  const float difference = std::fabs(m - ink_height);
  if (difference > std::max(0.12f * m, 1.5f)) return std::nullopt;
  const float ratio_of_heights = m / std::max(ink_height, 1.0f);
  // A letter of nearly the glyph's height is used pixel for pixel.
  const float scale = difference <= std::max(0.05f * m, 1.5f) ? 1.0f : ratio_of_heights;

  const float overlap = shape_overlap(glyph, letter, scale);
  if (overlap < kMinLetterOverlap) return std::nullopt;
  // A bold letter in a regular word (or the other way round) shows however well it overlaps.
  if (!same_weight(glyph, letter, scale)) return std::nullopt;
  // The height ratio costs even when the letter is used unscaled.
  return LetterFit{overlap - std::fabs(ratio_of_heights - 1.0f), scale, &letter};
}

float shape_overlap(const GlyphFacts& glyph, const PageLetter& letter, float scale) {
  const float scaled_width = static_cast<float>(letter.width) * scale;
  const float scaled_height = static_cast<float>(letter.height) * scale;
  const float left = glyph.centre() - 0.5f * scaled_width;
  const float top = -static_cast<float>(letter.ascent) * scale;
  const std::int64_t mask_width = glyph.mask_width();
  const std::int64_t mask_height = glyph.mask_height();

  const auto first_column = static_cast<std::int64_t>(std::floor(std::min(left, static_cast<float>(glyph.min_x))));
  const auto end_column = static_cast<std::int64_t>(
      std::ceil(std::max(left + scaled_width, static_cast<float>(glyph.min_x + mask_width))));
  const auto first_row = static_cast<std::int64_t>(std::floor(std::min(top, static_cast<float>(glyph.min_y))));
  const auto end_row = static_cast<std::int64_t>(
      std::ceil(std::max(top + scaled_height, static_cast<float>(glyph.min_y + mask_height))));

  std::uint64_t both = 0;
  std::uint64_t either = 0;
  // sample_letter's sum, term for term, with what depends only on the column worked out once per
  // column and the letter's rows looked up once per row: this loop is where a line drawn in page
  // letters spends its time. The columns live in a buffer kept by the thread, so that a
  // comparison allocates nothing once the thread has compared a letter this wide.
  struct ColumnSample {
    std::int64_t column;
    float fx;
  };
  thread_local std::vector<ColumnSample> columns;
  columns.clear();
  for (std::int64_t x = first_column; x < end_column; ++x) {
    const float letter_x = (static_cast<float>(x) + 0.5f - left) / scale - 0.5f;
    const float x0 = std::floor(letter_x);
    columns.push_back({static_cast<std::int64_t>(x0), letter_x - x0});
  }
  for (std::int64_t y = first_row; y < end_row; ++y) {
    const std::int64_t mask_row = y - glyph.min_y;
    const std::uint8_t* mask = mask_row >= 0 && mask_row < mask_height
                                   ? glyph.mask.data() + static_cast<std::size_t>(mask_row * mask_width)
                                   : nullptr;
    const float letter_y = (static_cast<float>(y) + 0.5f - top) / scale - 0.5f;
    const float y0 = std::floor(letter_y);
    const float fy = letter_y - y0;
    const auto row = static_cast<std::int64_t>(y0);
    const std::uint8_t* upper = letter_row(letter, row);
    const std::uint8_t* lower = letter_row(letter, row + 1);
    for (std::int64_t x = first_column; x < end_column; ++x) {
      const std::int64_t mask_column = x - glyph.min_x;
      const bool glyph_ink = mask != nullptr && mask_column >= 0 && mask_column < mask_width && mask[mask_column] != 0;
      bool letter_ink = false;
      if (upper != nullptr || lower != nullptr) {
        const auto [column, fx] = columns[static_cast<std::size_t>(x - first_column)];
        const float sample = coverage_in_row(letter, upper, column) * (1 - fx) * (1 - fy) +
                             coverage_in_row(letter, upper, column + 1) * fx * (1 - fy) +
                             coverage_in_row(letter, lower, column) * (1 - fx) * fy +
                             coverage_in_row(letter, lower, column + 1) * fx * fy;
        letter_ink = sample >= 0.5f;
      }
      both += glyph_ink && letter_ink ? 1 : 0;
      either += glyph_ink || letter_ink ? 1 : 0;
    }
  }
  return static_cast<float>(both) / static_cast<float>(std::max<std::uint64_t>(either, 1));
}

LetterPiece place_letter(const GlyphFacts& glyph, const PageLetter& letter, float scale) {
  // Centred on the glyph's box, its baseline on the line's.
  return LetterPiece{&letter, scale, nearest(glyph.centre() - static_cast<float>(letter.width) * scale * 0.5f),
                     nearest(-static_cast<float>(letter.ascent) * scale)};
}

std::optional<LetterPiece> choose_page_letter(char32_t character, const GlyphFacts& glyph, const Rgb& ink,
                                              std::span<const PageLetter> letters) {
  std::optional<LetterFit> best;
  const float m = glyph.height();
  for (const PageLetter& letter : letters) {
    if (letter.character != character || !ink_is_near(letter.colour, ink)) continue;
    const std::optional<LetterFit> fit = letter_fit(m, glyph, letter);
    if (fit && (!best || fit->score >= best->score)) best = fit;
  }
  if (!best) return std::nullopt;
  return place_letter(glyph, *best->letter, best->scale);
}

}  // namespace pdf_engine
