#pragma once
// Cutting a font down to the glyphs one text needs, with HarfBuzz's subsetter.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pdf_engine {

using FontBytes = std::vector<unsigned char>;

// The characters of the text from U+0020 up, except U+007F to U+009F, in text order.
std::u32string printable_chars(std::u32string_view text);

// The font lacks a glyph for a character of the text that is not white space: it cannot write
// the text, so neither a subset nor the whole file is worth loading.
struct FontLacksText {};
// No usable subset could be made (the subsetter failed, or the subset lost a character): the
// whole file is the one to offer.
struct NoSubset {};

using SubsetResult = std::variant<FontBytes, FontLacksText, NoSubset>;

// A subset of font 0 of the file, with the glyph ids of the font, that keeps glyph 0, the glyphs of the text's characters and of
// the space, and the tables cmap, head, hhea, hmtx, maxp, name, OS/2, post, cvt, fpgm and prep
// besides the outlines; its character map maps the text's characters (and the space) to their
// kept glyphs. Every character of the text that is not white space must map to a glyph in the
// subset read back, else NoSubset. A file that does not read as a font gives NoSubset. The
// subsetter's failure is logged ("Could not cut the font down (...); it goes in whole").
SubsetResult subset_font_for_text(const FontBytes& font, std::u32string_view text);

// A 64-bit hash of font bytes, the same for the same bytes on every computer.
uint64_t font_bytes_hash(const FontBytes& bytes);

// The subset tag of a subset: six capitals made from its bytes, so the same subset is always
// named the same.
std::string subset_tag(const FontBytes& subset);

// The printable characters the font's character map maps, ascending; empty for bytes that hold
// no font.
std::u32string mapped_characters(const FontBytes& font);

}  // namespace pdf_engine
