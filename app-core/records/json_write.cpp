/*
 * Turns a JSON value into compact text by appending to one string that the caller owns, keeping
 * what it already holds. The walk recurses through arrays and objects, sends texts and keys
 * through the same escaping routine, and lays out floats from the shortest digits that to_chars
 * finds. Recursion goes as deep as the value is nested.
 */
#include "records/json_write.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "records/utf8_scan.hpp"

namespace app_core {

std::string format_json_float(double number) {
  if (!std::isfinite(number)) return "null";
  // Shortest round-trip digits come from to_chars; the layout around them is ours.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  if (error != std::errc()) return "null";
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

  std::string out;
  if (!text.empty() && text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  // The scientific form of a finite number has an 'e', which this split relies on; infinities and
  // NaN have left above.
  const std::size_t e_at = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_at)) {
    if (c != '.') digits.push_back(c);
  }
  const int exponent = std::atoi(std::string(text.substr(e_at + 1)).c_str());
  // 12.0 arrives as 1.2e+01 and gives digits 12, exponent 1 and point 2; 1.5e-7 gives digits 15,
  // exponent -7 and point -6.
  const int point = exponent + 1;  // digits before the decimal point
  const int count = static_cast<int>(digits.size());

  // 1e-5 has point -4 and stays plain, 1e-6 has -5 and does not; 1e15 has 16 and stays plain, 1e16
  // has 17 and does not.
  if (point > -5 && point <= 16) {
    if (point <= 0) {
      out += "0.";
      // For 1e-5 this puts four zeros before the digit, giving 0.00001.
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= count) {
      out += digits;
      // For 1e15 the one digit is padded with 15 zeros; the .0 that follows keeps the number
      // floating when it is read back.
      out.append(static_cast<std::size_t>(point - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
  }
  // A lone digit gets no point, as in 1e+16, while digits 15 become 1.5 before the exponent.
  out.push_back(digits.front());
  if (count > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  // The sign is already written, and going through int has dropped the leading zero of an exponent
  // such as -07.
  out += std::to_string(std::abs(exponent));
  return out;
}

void append_json_string(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up are taken a whole step at a time; an ill-formed step has a length too,
    // which carries the loop past it.
    if (c >= 0x80) {
      const Utf8Step step = next_utf8_step(text, i);
      if (step.valid) {
        out.append(text.substr(i, step.length));
      } else {
        out.append(kReplacementCharacter);
      }
      i += step.length;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          // Two hex digits are enough below 0x20: 0x1f gives 1 and f after the two fixed zeros.
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0x0F]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

void append_json(const JsonValue& value, std::string& out) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      out += "null";
      break;
    case JsonValue::Kind::Boolean:
      out += value.as_boolean() ? "true" : "false";
      break;
    case JsonValue::Kind::Unsigned:
      out += std::to_string(value.as_unsigned());
      break;
    case JsonValue::Kind::Signed:
      out += std::to_string(value.as_signed());
      break;
    case JsonValue::Kind::Float:
      if (std::isfinite(value.as_float())) {
        out += format_json_float(value.as_float());
      } else {
        out += "null";
      }
      break;
    case JsonValue::Kind::String:
      append_json_string(value.as_string(), out);
      break;
    case JsonValue::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_json(element, out);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::Kind::Object: {
      out.push_back('{');
      bool first = true;
      // The map iterates in byte order of its keys, so nothing needs sorting here.
      for (const auto& [key, member] : value.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(key, out);
        out.push_back(':');
        append_json(member, out);
      }
      out.push_back('}');
      break;
    }
  }
}

std::string write_json(const JsonValue& value) {
  std::string out;
  append_json(value, out);
  return out;
}

}  // namespace app_core
