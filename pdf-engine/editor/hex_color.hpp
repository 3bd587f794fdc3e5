#pragma once
// Colours written as "#rrggbb" text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdf_engine {

// Red, green, blue and alpha 255. Any number of leading '#' is skipped; text that cannot be
// read gives black. Never fails.
std::array<uint8_t, 4> parse_hex_color(std::string_view text);

// A colour the user chose: what parse_hex_color reads, or the short form of three digits
// ("#f80" is "#ff8800"); none for text that is neither.
std::optional<std::array<uint8_t, 4>> read_chosen_color(std::string_view text);

// "#" and two lower-case hexadecimal digits each for red, green and blue: 26, 43, 60 give "#1a2b3c".
std::string hex_color(uint8_t red, uint8_t green, uint8_t blue);

}  // namespace pdf_engine
