/*
 * Appends numbers, literal strings and names to a string the caller owns, as content-stream
 * tokens. Nothing here writes a space between tokens, so the caller has to separate them.
 */
#include "model/number_text.hpp"

#include <charconv>
#include <cmath>

namespace folvane_pdf::model {

void append_number(std::string& out, float value) {
  // Negative zero compares equal to zero and so loses its sign; infinities and NaN have no PDF
  // spelling.
  if (value == 0.0f || !std::isfinite(value)) {
    out += '0';
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (result.ec != std::errc()) {
    out += '0';
    return;
  }
  out.append(buffer, result.ptr);
}

void append_pdf_string(std::string& out, std::string_view bytes) {
  static const char digits[] = "01234567";
  out += '(';
  for (unsigned char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      // Octal keeps line ends and binary codes exactly as they were.
      out += '\\';
      // Three digits each time, so a digit that follows is not read as part of the code: byte 10
      // before "7" gives \0127.
      out += digits[(c >> 6) & 7];
      out += digits[(c >> 3) & 7];
      out += digits[c & 7];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += ')';
}

void append_pdf_name(std::string& out, std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  out += '/';
  for (unsigned char c : name) {
    bool delimiter = c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
                     c == '{' || c == '}' || c == '/' || c == '%' || c == '#';
    if (c <= 32 || c > 126 || delimiter) {
      out += '#';
      // High half first: a space, 32, becomes #20.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace folvane_pdf::model
