#include "text/typed_text.hpp"

namespace pdf_engine {

namespace {

bool is_dropped_control(char32_t c) {
  if (c == U'\t' || c == U'\n') return false;
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// UTF-8 characters counted by their lead bytes; stops counting past `most`.
std::size_t characters_up_to(std::string_view utf8, std::size_t most) {
  std::size_t count = 0;
  for (unsigned char byte : utf8) {
    if ((byte & 0xC0) != 0x80 && ++count > most) break;
  }
  return count;
}

}  // namespace

std::string without_control_characters(std::string_view utf8) {
  // The one-byte controls are ASCII; U+0080 to U+009F are the two bytes C2 80 to C2 9F.
  std::string kept;
  kept.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      if (!is_dropped_control(byte)) kept.push_back(utf8[i]);
      continue;
    }
    if (byte == 0xC2 && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    kept.push_back(utf8[i]);
  }
  return kept;
}

std::optional<std::string> longer_than_any_page(const std::vector<std::string>& lines) {
  bool too_long = lines.size() > kMostLinesOnAPage;
  for (std::size_t i = 0; i < lines.size() && !too_long; ++i) {
    too_long = characters_up_to(lines[i], kMostCharactersOnALine) > kMostCharactersOnALine;
  }
  if (!too_long) return std::nullopt;
  return "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
}

std::optional<std::string> make_typed_lines_fit(std::vector<std::string>& lines) {
  for (std::string& line : lines) line = without_control_characters(line);
  return longer_than_any_page(lines);
}

}  // namespace pdf_engine
