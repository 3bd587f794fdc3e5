/*
 * Decodes UTF-8 strictly, one character at a time, and builds the white space tests on that. Each
 * loop advances by the length decode_at reports, which is at least 1, so malformed input cannot
 * stall it.
 */
#include "ocr/utf8_text.hpp"

#include <algorithm>

#include "export/text_export.hpp"

namespace pdf_engine {

namespace {

struct Decoded {
  char32_t character;
  std::size_t length;  // bytes taken
};

// The character that starts at `i`; a malformed sequence gives U+FFFD for its first byte.
Decoded decode_at(std::string_view utf8, std::size_t i) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  std::size_t length = 1;
  char32_t c = lead;
  // For é, bytes C3 A9, the lead leaves 3 and the loop below gives 3 << 6 | 0x29 = 0xE9. C0 and C1
  // are refused as leads because they could only start overlong forms, so the later overlong test
  // needs lengths 3 and 4 only.
  if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07;
  else if (lead >= 0xE0 && lead < 0xF0) length = 3, c = lead & 0x0F;
  else if (lead >= 0xC2 && lead < 0xE0) length = 2, c = lead & 0x1F;
  else if (lead >= 0x80) return {U'\uFFFD', 1};
  if (i + length > utf8.size()) return {U'\uFFFD', 1};
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(utf8[i + k]);
    if ((next & 0xC0) != 0x80) return {U'\uFFFD', 1};
    c = (c << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {U'\uFFFD', 1};
  return {c, length};
}

}  // namespace

std::u32string decode_utf8(std::string_view utf8) {
  std::u32string characters;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = decode_at(utf8, i);
    characters += d.character;
    i += d.length;
  }
  return characters;
}

bool is_blank(std::string_view utf8) {
  const std::u32string characters = decode_utf8(utf8);
  return std::all_of(characters.begin(), characters.end(), is_white_space);
}

std::string_view trim_white_space(std::string_view utf8) {
  // These start values leave start >= end when no visible character is found, which gives the
  // empty view. Otherwise the result points into the caller's bytes and must not outlive them.
  std::size_t start = utf8.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Decoded d = decode_at(utf8, i);
    if (!is_white_space(d.character)) {
      start = std::min(start, i);
      end = i + d.length;
    }
    i += d.length;
  }
  return start < end ? utf8.substr(start, end - start) : std::string_view();
}

}  // namespace pdf_engine
