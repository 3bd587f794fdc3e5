/*
 * Decodes UTF-8 one code point at a time and builds a lookup key from it. ASCII letters and digits
 * are folded by arithmetic, while other characters must pass kept_in_key before append_lower
 * writes their lower-case form.
 */
#include "fonts/font_name_key.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

namespace pdf_engine {

namespace {

bool kept_in_key(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  switch (u_charType(c)) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

// The full lower-case mapping of one character (it may be several), appended as UTF-8.
void append_lower(std::string& out, UChar32 c) {
  // Room for a surrogate pair: a character above U+FFFF takes two UTF-16 units, and the unchecked
  // append macro needs the space to be there.
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, c);
  UChar lower[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = u_strToLower(lower, 8, in, in_length, "", &status);
  // On an ICU error nothing is appended, so the character drops out of the key.
  if (U_FAILURE(status)) return;
  for (int32_t i = 0; i < length;) {
    UChar32 unit;
    U16_NEXT(lower, i, length, unit);
    char bytes[4];
    int32_t n = 0;
    UBool bad = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), n, 4, unit, bad);
    if (!bad) out.append(bytes, static_cast<size_t>(n));
  }
}

}  // namespace

std::string font_name_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
  const int32_t length = static_cast<int32_t>(name.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // A negative value marks ill-formed bytes; U8_NEXT has already moved i on, so skipping them
    // still ends the loop.
    if (c < 0) continue;
    if (c < 0x80) {  // the common case without a table lookup
      if (c >= 'A' && c <= 'Z') key += static_cast<char>(c + 32);
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) key += static_cast<char>(c);
      continue;
    }
    if (kept_in_key(c)) append_lower(key, c);
  }
  return key;
}

}  // namespace pdf_engine
