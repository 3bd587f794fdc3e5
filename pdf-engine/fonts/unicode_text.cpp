/*
 * Converts between UTF-8 and code points, counts UTF-16 units and trims Unicode white space, using
 * ICU's macros and property data. Bad input never stops a conversion: it becomes U+FFFD in either
 * direction.
 */
#include "fonts/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pdf_engine {

std::u32string utf8_code_points(std::string_view text) {
  std::u32string points;
  // The byte count is an upper bound, since a code point takes at least one byte.
  points.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves i forward even over a malformed sequence, where c comes back negative, so the
    // loop always ends.
    U8_NEXT(bytes, i, length, c);
    points += c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  return points;
}

std::size_t utf16_units(std::u32string_view text) {
  std::size_t units = 0;
  // Code points from U+10000 up need a surrogate pair: U+1F600 counts as 2, U+00E9 as 1.
  for (char32_t c : text) units += c >= 0x10000 ? 2 : 1;
  return units;
}

std::string utf8_from_code_points(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    char bytes[4];
    int32_t n = 0;
    UBool bad = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), n, 4, static_cast<UChar32>(c), bad);
    // Surrogates and values above U+10FFFF have no UTF-8 form; the three bytes of U+FFFD stand in.
    if (bad) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    out.append(bytes, static_cast<size_t>(n));
  }
  return out;
}

bool is_unicode_white_space(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

std::string_view trim_unicode_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t start = 0, end = static_cast<int32_t>(text.size());
  while (start < end) {
    // Decoding moves a copy, so start stays before the first character that is kept.
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, end, c);
    if (c < 0 || !is_unicode_white_space(static_cast<char32_t>(c))) break;
    start = next;
  }
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !is_unicode_white_space(static_cast<char32_t>(c))) break;
    end = previous;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace pdf_engine
