/*
 * Checks, converts and normalises text, mostly by turning the bytes into code points and back with
 * the font code's helpers. Bad input is met in different ways: the UTF-16 reader returns nothing,
 * while the composing function gives its input back when ICU reports a failure. The lowering for
 * name tests works on the bytes directly.
 */
#include "text/unicode_text.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "fonts/unicode_text.hpp"

namespace pdf_engine {

// A U+FFFD that was really in the text comes back as the same bytes and so counts as valid.
bool is_valid_utf8(std::string_view text) {
  // Malformed sequences read as U+FFFD, so they do not survive the way back.
  return utf8_from_code_points(utf8_code_points(text)) == text;
}

std::optional<std::string> utf16le_to_utf8(std::string_view bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u32string chars;
  chars.reserve(bytes.size() / 2);
  auto unit_at = [&](std::size_t i) -> char32_t {
    // Low byte first: 3D D8 is the unit D83D. The casts keep bytes of 80 and above from turning
    // negative.
    return static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const char32_t unit = unit_at(i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // A high surrogate needs two more bytes after its own; text that ends here is refused, not
      // read past its end.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const char32_t low = unit_at(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // D83D DE00 gives 10000 + F400 + 200, which is U+1F600.
      chars += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      // With the loop's own step this passes all four bytes of the pair.
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      chars += unit;
    }
  }
  return utf8_from_code_points(chars);
}

bool is_blank(std::string_view utf8) {
  const std::u32string chars = utf8_code_points(utf8);
  return std::all_of(chars.begin(), chars.end(), is_unicode_white_space);
}

std::string lower_for_name_tests(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (utf8.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A KELVIN SIGN
      out += 'k';
      i += 2;
    } else if (utf8.substr(i, 2) == "\xC4\xB0") {  // U+0130 becomes i and U+0307
      out += "i\xCC\x87";
      i += 1;
    } else {
      out += c;
    }
  }
  return out;
}

std::string compatibility_composed(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::string(utf8);
  // Malformed bytes become U+FFFD on the way into ICU.
  const icu::UnicodeString normal = nfkc->normalize(
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))), status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out;
  normal.toUTF8String(out);
  return out;
}

}  // namespace pdf_engine
