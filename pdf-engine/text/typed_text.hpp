#pragma once
// What the user typed, made fit to be set on a page: invisible control characters are taken out,
// and a text longer than any page can hold is refused before any work is done for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pdf_engine {

// The text without control characters (U+0000 to U+001F, U+007F to U+009F) other than tab, line
// feed and those in `shown`: no font writes them, and pasted text often carries them unseen. A
// page's own text may read as them (a font whose glyph names are numbers, as old TeX drivers
// wrote them): those stand for glyphs the page draws, and stay.
std::string without_control_characters(std::string_view utf8, std::u32string_view shown = {});

// The text a page can hold, in characters (code points): its longest side filled with text at
// the smallest size new text is set in (2 points), each character at least a tenth of that size
// wide, and lines 1.2 times the size apart.
struct TextRoom {
  std::size_t characters_on_a_line = 0;
  std::size_t lines = 0;
};
TextRoom text_room(float longest_side);

// The longest text any page can hold: the room of the largest page side a PDF may have (14,400
// points).
inline constexpr std::size_t kMostCharactersOnALine = 72000;
inline constexpr std::size_t kMostLinesOnAPage = 6000;

// The sentence for lines of which one is longer than a page's width can hold, or more lines
// than a page's height can hold; none when they fit.
std::optional<std::string> longer_than_any_page(const std::vector<std::string>& lines);

// The same for the page of `width` by `height` points the text is set on: its memory and time
// then grow with what the page can show, not with what was pasted.
std::optional<std::string> longer_than_page(const std::vector<std::string>& lines, float width, float height);

// Takes the control characters out of each line (but those in `shown`); then the sentence when
// they do not fit on any page.
std::optional<std::string> make_typed_lines_fit(std::vector<std::string>& lines, std::u32string_view shown = {});

// The control characters of the lines, each once: those a picked text reads as.
std::u32string control_characters_of(const std::vector<std::string>& lines);

}  // namespace pdf_engine
