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

// The text with control characters (below U+0020, and U+007F..U+009F) dropped, order kept.
std::u32string printable_chars(std::u32string_view text);

// Some non-blank character of the text has no glyph in the font: it cannot write
// the text, so neither a subset nor the whole file is worth loading.
struct FontLacksText {};
// No usable subset could be made (the subsetter failed, or the subset lost a character): the
// whole file is the one to offer.
struct NoSubset {};

using SubsetResult = std::variant<FontBytes, FontLacksText, NoSubset>;

// Cuts font 0 of the file down to what the text needs, keeping the font's glyph ids: glyph 0, the
// space's glyph and those of the text's characters, the outlines, and the tables cmap, head, hhea,
// hmtx, maxp, name, OS/2, post, cvt, fpgm and prep; the cmap covers just those characters. The
// result is read back and must still map each non-blank character of the text, else NoSubset (as
// for a file that is no font). A subsetter failure is logged ("Could not cut the font down (...);
// it goes in whole").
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
