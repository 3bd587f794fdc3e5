// The Unicode text of a text object, glyph code by glyph code, as a reader of the page sees it.
#pragma once

#include <string>
#include <vector>

#include "model/page_object.hpp"

namespace folvane_pdf::model {

// A gap at least this wide (in em) always reads as a word space.
inline constexpr float kGapSpaceEm = 0.18f;

// How wide a gap between two glyphs must be, in em, to read as a word space: 0.4 of the font's
// own space (`space_em`, 0 when the font has none), kept between 0.1 em, above what kerning
// inside a word reaches, and 0.14 em, below a thin space (1/6 em) or a space a justified line
// narrowed to 0.15 em; 0.1 em for a font without a space.
float word_gap_em(float space_em);

// The advance of the font's space character (U+0020) in em; 0 when no code of the font reads as
// a space or its advance is nothing. May throw MuPDF errors: call inside fz_try.
float space_advance_em(fz_context* ctx, const PageObject& object);

// The text of a text-showing operator in UTF-16. Each glyph is read through the font's ToUnicode
// map, then the glyph names of its encoding, then the embedded program's own Unicode cmap or glyph
// names; a glyph none of them names reads as U+FFFD, so the reader still sees that something
// is drawn there. A gap between two glyphs of word_gap_em or more (TJ adjustments, character
// spacing and word spacing together) adds a space unless white space already stands there.
// Decoded once and kept with the object. May throw MuPDF errors: call inside fz_try.
const std::u16string& object_text(fz_context* ctx, const PageObject& object);

// One glyph of a show as a reader sees it: its characters (none, one, or several for a
// ligature), and whether a word space reads before it because of a wide gap.
struct DecodedGlyph {
  std::u32string chars;
  bool space_before = false;
};

// The show's glyphs, one entry per glyph of TextShow::glyphs; object_text is their characters in
// order with a space wherever space_before is set. May throw MuPDF errors: call inside fz_try.
std::vector<DecodedGlyph> decoded_glyphs(fz_context* ctx, const PageObject& object);

}  // namespace folvane_pdf::model
