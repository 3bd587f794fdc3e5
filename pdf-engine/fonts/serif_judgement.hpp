#pragma once
// Whether a page font has serifs when its descriptor does not say so. Many producers never set
// the descriptor's Serif flag (pdfTeX writes the same flags for every font, cairo only Symbolic
// or Nonsymbolic), so a serif face would otherwise be taken for a sans one and replaced text
// would fall back to a sans installed font. The font's own program is asked first (its OS/2
// family class or PANOSE serif style), then its name (Roman, Serif, Times, TeX's CM and LM
// families...), then the shapes of its stem letters (a foot wider than the stem is a serif).

#include <cstdint>
#include <span>
#include <string_view>

namespace pdf_engine {

enum class SerifLook { Serif, Sans, Unknown };

// From the program's OS/2 table: the family class, then PANOSE's serif style. Unknown for a
// program without the table (Type 1, CFF) or one that does not classify itself.
SerifLook serif_from_program_tables(std::span<const std::uint8_t> program);

// From the words of a font name (any case, subset tag removed or not).
SerifLook serif_from_name(std::string_view name);

// From the outlines of stem letters (I l i n h m r H T): serifs widen a stem at the baseline.
// Unknown when the program has none of them or they disagree.
SerifLook serif_from_glyph_shapes(std::span<const std::uint8_t> program);

// The three in that order; a program that is empty (the font is not embedded) leaves the name.
bool looks_serif(std::string_view name, std::span<const std::uint8_t> program);

}  // namespace pdf_engine
