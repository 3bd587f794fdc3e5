// The Unicode text of a text object, glyph code by glyph code, as a reader of the page sees it.
#pragma once

#include <string>
#include <vector>

#include "model/page_object.hpp"

namespace folvane_pdf::model {

// A TJ adjustment that moves the next glyph at least this far (in em) reads as a word space.
inline constexpr float kGapSpaceEm = 0.18f;

// The text of a text-showing operator in UTF-16. Each glyph is read through the font's ToUnicode
// map, then the glyph names of its encoding, then the embedded program's own Unicode cmap or glyph
// names; a glyph none of them names reads as U+FFFD, so the reader still sees that something
// is drawn there. A TJ gap of kGapSpaceEm or more between two
// glyphs adds a space unless white space already stands there. Decoded once and kept with the
// object. May throw MuPDF errors: call inside fz_try.
const std::u16string& object_text(fz_context* ctx, const PageObject& object);

// One glyph of a show as a reader sees it: its characters (none, one, or several for a
// ligature), and whether a word space reads before it because of a wide TJ gap.
struct DecodedGlyph {
  std::u32string chars;
  bool space_before = false;
};

// The show's glyphs, one entry per glyph of TextShow::glyphs; object_text is their characters in
// order with a space wherever space_before is set. May throw MuPDF errors: call inside fz_try.
std::vector<DecodedGlyph> decoded_glyphs(fz_context* ctx, const PageObject& object);

}  // namespace folvane_pdf::model
