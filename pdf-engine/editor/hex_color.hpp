#pragma once
// Colour texts: a number sign and two hexadecimal digits each for red, green and blue.

#include <array>
#include <cstdint>
#include <string_view>

namespace pdf_engine {

// Red, green, blue and alpha 255. Any number of leading '#' is skipped; text that cannot be
// read gives black. Never fails.
std::array<uint8_t, 4> parse_hex_color(std::string_view text);

}  // namespace pdf_engine
