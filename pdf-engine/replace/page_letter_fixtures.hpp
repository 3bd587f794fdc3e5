#pragma once
// Letters and glyphs made for the tests of drawing in page letters: solid blocks of ink, and
// the letter a scan of a font's own glyph would give.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fonts/glyph_rasteriser.hpp"
#include "ocr/page_letters.hpp"
#include "replace/letter_choice.hpp"

namespace pdf_engine::fixtures {

inline constexpr Rgb kBlackInk{0, 0, 0};

// A glyph whose mask is solid ink over `width` x `height` pixels, standing on the baseline.
inline GlyphFacts solid_glyph(std::int64_t min_x, std::int64_t width, std::int64_t height) {
  GlyphFacts glyph;
  glyph.min_x = min_x;
  glyph.max_x = min_x + width;
  glyph.min_y = -height;
  glyph.max_y = 0;
  glyph.mask.assign(static_cast<std::size_t>(width * height), 1);
  return glyph;
}

// A letter `width` x `height` standing on the baseline, whose first `ink_pixels` pixels (row by
// row) are full ink; its ink height is given apart, as the cutting measures it.
inline PageLetter letter_of(char32_t character, std::uint64_t width, std::uint64_t height, std::uint64_t ink_pixels,
                            std::uint64_t ink_height, Rgb colour = kBlackInk) {
  PageLetter letter;
  letter.character = character;
  letter.width = width;
  letter.height = height;
  letter.ascent = height;
  letter.ink_height = ink_height;
  letter.colour = colour;
  letter.coverage.assign(width * height, 0);
  for (std::uint64_t i = 0; i < ink_pixels && i < letter.coverage.size(); ++i) letter.coverage[i] = 255;
  return letter;
}

inline PageLetter solid_letter(char32_t character, std::uint64_t width, std::uint64_t height, Rgb colour = kBlackInk) {
  return letter_of(character, width, height, width * height, height, colour);
}

// The letter a scan would give of a rasterised glyph, read as `character`.
inline PageLetter letter_from_raster(char32_t character, const GlyphCoverage& raster, Rgb colour = kBlackInk) {
  PageLetter letter;
  letter.character = character;
  letter.colour = colour;
  letter.width = raster.width;
  letter.height = raster.height;
  letter.ascent = static_cast<std::uint64_t>(-raster.top);
  letter.ink_height = raster.height;
  for (const float value : raster.coverage) {
    letter.coverage.push_back(static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f)));
  }
  return letter;
}

}  // namespace pdf_engine::fixtures
