#pragma once
// The characters of the UTF-8 texts that the recogniser gives.

#include <string>
#include <string_view>

namespace pdf_engine {

// The Unicode scalar values of `utf8`; a malformed sequence gives U+FFFD.
std::u32string decode_utf8(std::string_view utf8);

// Whether the text holds nothing but Unicode white space.
bool is_blank(std::string_view utf8);

// The text without Unicode white space at either end.
std::string_view trim_white_space(std::string_view utf8);

}  // namespace pdf_engine
