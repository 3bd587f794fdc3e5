/*
 * Converts between colour text and bytes. Both readers go through six_digit_color, which strips
 * leading '#' and needs exactly six characters to remain; they differ in what a failure becomes:
 * parse_hex_color falls back to opaque black, while read_chosen_color tries three digits and then
 * reports nothing. hex_color goes the other way and drops alpha.
 */
#include "editor/hex_color.hpp"

#include <optional>

namespace pdf_engine {

namespace {

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Two characters read as an unsigned byte in base 16: two digits, or '+' and one digit.
std::optional<uint8_t> hex_pair(std::string_view pair) {
  // Reads pair[0] and pair[1] unchecked, so callers must pass two characters; six_digit_color's
  // length test ensures that. "+f" gives 15, while "++" fails on its second character.
  if (pair[0] == '+') {
    auto low = hex_digit(pair[1]);
    if (!low) return std::nullopt;
    return static_cast<uint8_t>(*low);
  }
  auto high = hex_digit(pair[0]);
  auto low = hex_digit(pair[1]);
  if (!high || !low) return std::nullopt;
  return static_cast<uint8_t>(*high * 16 + *low);
}

std::string_view without_number_signs(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  return text;
}

std::optional<std::array<uint8_t, 4>> six_digit_color(std::string_view text) {
  text = without_number_signs(text);
  if (text.size() != 6) return std::nullopt;
  auto red = hex_pair(text.substr(0, 2));
  auto green = hex_pair(text.substr(2, 2));
  auto blue = hex_pair(text.substr(4, 2));
  if (!red || !green || !blue) return std::nullopt;
  return std::array<uint8_t, 4>{*red, *green, *blue, 255};
}

}  // namespace

std::array<uint8_t, 4> parse_hex_color(std::string_view text) {
  return six_digit_color(text).value_or(std::array<uint8_t, 4>{0, 0, 0, 255});
}

std::optional<std::array<uint8_t, 4>> read_chosen_color(std::string_view text) {
  if (auto color = six_digit_color(text)) return color;
  // Stripped again because six_digit_color shortened only its own copy of the view.
  const std::string_view digits = without_number_signs(text);
  if (digits.size() != 3) return std::nullopt;
  std::array<uint8_t, 4> color{0, 0, 0, 255};
  for (size_t i = 0; i < 3; ++i) {
    auto digit = hex_digit(digits[i]);
    if (!digit) return std::nullopt;
    // Times 17 repeats the digit: f is 15, and 15 * 17 = 255 = 15 * 16 + 15.
    color[i] = static_cast<uint8_t>(*digit * 17);  // #f80 is #ff8800
  }
  return color;
}

std::string hex_color(uint8_t red, uint8_t green, uint8_t blue) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (const uint8_t byte : {red, green, blue}) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

}  // namespace pdf_engine
