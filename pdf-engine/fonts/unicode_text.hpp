#pragma once
// UTF-8 text as code points and back, and Unicode White_Space, for the font code.

#include <cstddef>
#include <string>
#include <string_view>

namespace pdf_engine {

// The code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::u32string utf8_code_points(std::string_view text);
std::string utf8_from_code_points(std::u32string_view text);

// How many UTF-16 units the code points take (the library counts text positions in them).
std::size_t utf16_units(std::u32string_view text);

// Unicode White_Space: U+0009-000D, U+0020, U+0085, U+00A0, U+1680, U+2000-200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_unicode_white_space(char32_t c);

// The text without white space at either end.
std::string_view trim_unicode_white_space(std::string_view text);

}  // namespace pdf_engine
