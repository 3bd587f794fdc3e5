#pragma once
// One line of new text laid out in letters of the page: the layout font places each character
// at the line's size and stretch, at the resolution the page's letters were cut at; each glyph
// is drawn with the page letter that stands for it, or from the font's outline when the page
// has none, and the pieces are composed into one picture in the ink colour.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "ocr/page_letters.hpp"
#include "replace/line_canvas.hpp"

namespace pdf_engine {

struct LetterLineStyle {
  float size = 12;         // points
  float stretch = 1;       // the letters' width against the font's own
  float pixels_per_point = 4;  // of the rendering the letters were cut from
  Rgb ink{};
};

struct LaidOutLetters {
  std::vector<DrawnPiece> pieces;
  // Characters drawn from the font because the page had no letter for them, in text order,
  // once per occurrence.
  std::u32string missing;
};

// The rasteriser's size of the font's descender-to-ascender span when one em is `size` points
// at the letters' resolution.
float layout_pixel_height(const GlyphRasteriser& font, const LetterLineStyle& style);

// Lays `text` out from pen x 0 on the baseline (line pixels). A glyph none of whose page
// `letters` fits is drawn with one of `block_letters` (the letters of the replaced block's own
// lines) when one stands for it (block_letters.hpp). Fails with kNothingToDraw when no
// character has an outline to draw, and with kLineTooLarge as soon as the line outgrows one
// picture.
EngineResult<LaidOutLetters> lay_out_in_letters(const GlyphRasteriser& font, std::u32string_view text,
                                                const LetterLineStyle& style,
                                                std::span<const PageLetter> letters,
                                                std::span<const PageLetter> block_letters = {});

// The composed line: the picture covers the canvas (margins and blank columns included); its
// ink runs from line pixel ink_left to ink_right (exclusive).
struct LinePicture {
  DecodedPicture picture;
  std::int64_t origin_x = 0;
  std::int64_t origin_y = 0;
  std::int64_t ink_left = 0;
  std::int64_t ink_right = 0;
};

// Fails with kNothingToDraw when no column holds coverage above 0.1, and with kLineTooLarge.
EngineResult<LinePicture> compose_line_picture(std::span<const DrawnPiece> pieces, const Rgb& ink);

}  // namespace pdf_engine
