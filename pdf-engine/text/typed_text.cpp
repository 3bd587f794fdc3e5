/*
 * Strips control characters from typed text and measures the lines against what a page can hold. A
 * page's limits come from its longest side, or from fixed constants when no page is known or its
 * size is not usable; one shared check then compares the lines with them. Cleaning comes before
 * measuring, so characters that are taken out do not count. The controls gathered from a picked
 * text can be passed back as the ones to keep.
 */
#include "text/typed_text.hpp"

#include <cmath>

namespace pdf_engine {

namespace {

// Carriage return is among the dropped ones, so a Windows line end becomes a bare line feed.
bool is_dropped_control(char32_t c) {
  if (c == U'\t' || c == U'\n') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// UTF-8 characters counted by their lead bytes; stops counting past `most`.
std::size_t characters_up_to(std::string_view utf8, std::size_t most) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) {
    // Continuation bytes have the top bits 10 and are not counted, so a two-byte e acute counts
    // once. With a limit of 3, a line of ten characters returns 4, which is enough to show it is
    // over.
    if ((byte & 0xC0) != 0x80 && ++count > most) break;
  }
  return count;
}

// In points. At this side text_room gives 72,000 and 6,000, the same as the constants for any
// page.
constexpr float kLargestPageSide = 14400;

bool longer_than(const std::vector<std::string>& lines, const TextRoom& room) {
  // The cheap test comes first: too many lines are refused without reading them.
  if (lines.size() > room.lines) return true;
  for (const std::string& line : lines) {
    if (characters_up_to(line, room.characters_on_a_line) > room.characters_on_a_line) return true;
  }
  return false;
}

// 3960 → "3,960".
std::string with_thousands(std::size_t number) {
  std::string digits = std::to_string(number);
  // Goes from the right, so an inserted comma does not move the places still to come. The index is
  // signed because it may pass below zero: 72000 gets a comma at 2, while 330 starts at 0 and gets
  // none.
  for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

}  // namespace

std::string without_control_characters(std::string_view utf8, std::u32string_view shown) {
  auto dropped = [&](char32_t c) { return is_dropped_control(c) && shown.find(c) == std::u32string_view::npos; };
  // The one-byte controls are ASCII; U+0080 to U+009F are the two bytes C2 80 to C2 9F.
  std::string kept;
  kept.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      if (!dropped(byte)) kept.push_back(utf8[i]);
      continue;
    }
    // After C2 the second byte equals the code point, so it can be tested as it is. A C2 at the
    // very end has no partner and is kept.
    if (byte == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F && dropped(next)) {
        // Skips the second byte as well; leaving it would break the UTF-8.
        ++i;
        continue;
      }
    }
    kept.push_back(utf8[i]);
  }
  return kept;
}

std::u32string control_characters_of(const std::vector<std::string>& lines) {
  std::u32string controls;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      const auto byte = static_cast<unsigned char>(line[i]);
      char32_t c = byte;
      // The index stays on the first byte; the second is 80 or above and is passed over on the
      // next turn.
      if (byte == 0xC2 && i + 1 < line.size()) c = static_cast<unsigned char>(line[i + 1]);
      else if (byte >= 0x80) continue;
      if (is_dropped_control(c) && controls.find(c) == std::u32string::npos) controls.push_back(c);
    }
  }
  return controls;
}

TextRoom text_room(float longest_side) {
  // Written as a negation so that a side that is not a number gets no room either.
  if (!(longest_side > 0)) return {};
  // side / (2 × 0.1) and side / (2 × 1.2), in tenths of a point so whole sides divide exactly.
  const double tenths = std::floor(static_cast<double>(longest_side) * 10 + 1e-6);
  // 792 points are 7920 tenths, giving 3960 characters and 330 lines; 841.89 becomes 8418, giving
  // 4209 and 350.
  return TextRoom{static_cast<std::size_t>(tenths / 2), static_cast<std::size_t>(std::floor(tenths / 24))};
}

std::optional<std::string> longer_than_page(const std::vector<std::string>& lines, float width, float height) {
  // The longest side bounds both directions, so a page and the same page turned have the same
  // limits. Sizes may come in negative.
  const float side = std::fmax(std::fabs(width), std::fabs(height));
  // A page without a usable size (a broken box) is held to what any page holds.
  if (!(side > 0) || !(side < kLargestPageSide)) return longer_than_any_page(lines);
  const TextRoom room = text_room(side);
  if (!longer_than(lines, room)) return std::nullopt;
  return "The text is longer than this page can hold: at most " + with_thousands(room.characters_on_a_line) +
         " characters on a line and " + with_thousands(room.lines) + " lines.";
}

std::optional<std::string> longer_than_any_page(const std::vector<std::string>& lines) {
  if (!longer_than(lines, TextRoom{kMostCharactersOnALine, kMostLinesOnAPage})) return std::nullopt;
  return "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
}

std::optional<std::string> make_typed_lines_fit(std::vector<std::string>& lines, std::u32string_view shown) {
  // The lines are changed in place, and stay cleaned even when the text is then refused.
  for (std::string& line : lines) line = without_control_characters(line, shown);
  return longer_than_any_page(lines);
}

}  // namespace pdf_engine
