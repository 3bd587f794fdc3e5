#pragma once
// Unicode helpers for page text, beside the font code's (fonts/unicode_text.hpp).

#include <optional>
#include <string>
#include <string_view>

namespace pdf_engine {

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// UTF-16LE bytes as UTF-8; none for an odd length or an unpaired surrogate.
std::optional<std::string> utf16le_to_utf8(std::string_view bytes);

// True when the text is empty or all white space.
bool is_blank(std::string_view utf8);

// Lower case for the plain substring tests of font names against ASCII words. ASCII letters are
// lowered, and the two characters whose full lower-case mapping holds an ASCII letter (KELVIN
// SIGN and LATIN CAPITAL LETTER I WITH DOT ABOVE) are mapped as the full mapping does; every
// other character is kept, which cannot change the outcome of such a test.
std::string lower_for_name_tests(std::string_view utf8);

// Compatibility-composed (NFKC): a ligature reads as its letters, a letter with a combining accent
// as one character, however the text was spelt. The text unchanged when it cannot be normalised.
std::string compatibility_composed(std::string_view utf8);

}  // namespace pdf_engine
