/*
 * Holds the readers for single JSON values and the message texts that they and the record
 * templates share. Each reader looks at the kind of the value first: a wrong kind gives "invalid
 * type", a right kind with unusable content gives "invalid value", and otherwise the converted
 * value is returned. The record and choice templates call these readers field by field and pass
 * the first message up as it is, so the wording built here is what the caller finally gets.
 */
#include "records/read_rules.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "records/json_write.hpp"
#include "records/utf8_scan.hpp"

namespace app_core {
namespace {

// Control characters, the soft hyphen, zero-width and direction marks, line separators and the
// byte order mark would be invisible in a message or disturb its layout, so quoted_for_message
// spells them out as codes.
bool is_unprintable(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xAD ||
         (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2060 && code <= 0x2064) || code == 0xFEFF ||
         (code >= 0xFFF9 && code <= 0xFFFB);
}

// A text between double quotes as messages show it.
std::string quoted_for_message(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    // The step's length moves the loop on for invalid bytes as well, so it has to be at least 1
    // for the loop to end.
    const Utf8Step step = next_utf8_step(text, i);
    if (!step.valid) {
      out.append(kReplacementCharacter);
    } else if (step.code == '"') {
      out += "\\\"";
    } else if (step.code == '\\') {
      out += "\\\\";
    } else if (step.code == '\n') {
      out += "\\n";
    } else if (step.code == '\r') {
      out += "\\r";
    } else if (step.code == '\t') {
      out += "\\t";
    } else if (is_unprintable(step.code)) {
      std::string hex;
      for (char32_t c = step.code;; c >>= 4) {
        hex.insert(hex.begin(), kHex[c & 0xF]);
        if (c < 16) break;
      }
      out += "\\u{" + hex + "}";
    } else {
      out.append(text.substr(i, step.length));
    }
    i += step.length;
  }
  out.push_back('"');
  return out;
}

std::string float_text(double number) {
  // JSON has no form for these numbers, so they are named before the JSON formatter is asked.
  if (std::isnan(number)) return "NaN";
  if (std::isinf(number)) return number < 0 ? "-inf" : "inf";
  return format_json_float(number);
}

// Call it only for the two integer kinds; anything that is not unsigned is read as signed.
std::string integer_text(const JsonValue& value) {
  return value.is_unsigned() ? std::to_string(value.as_unsigned())
                             : std::to_string(value.as_signed());
}

}  // namespace

std::string found_text(const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: return "null";
    case JsonValue::Kind::Boolean: return value.as_boolean() ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed: return "integer `" + integer_text(value) + "`";
    case JsonValue::Kind::Float: return "floating point `" + float_text(value.as_float()) + "`";
    case JsonValue::Kind::String: return "string " + quoted_for_message(value.as_string());
    case JsonValue::Kind::Array: return "sequence";
    case JsonValue::Kind::Object: return "map";
  }
  return "null";
}

// The message is built from the value itself, so it has to be made before a reader moves the
// content out.
std::string invalid_type(const JsonValue& found, std::string_view expected) {
  return "invalid type: " + found_text(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const JsonValue& found, std::string_view expected) {
  return "invalid value: " + found_text(found) + ", expected " + std::string(expected);
}

// For a short array the length is the index of the first missing field; for a long one it is the
// full element count.
std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string message = "unknown variant `" + std::string(name) + "`, expected ";
  const auto quoted = [](std::string_view n) { return "`" + std::string(n) + "`"; };
  if (names.empty()) {
    message += "nothing";
  } else if (names.size() == 1) {
    message += quoted(names[0]);
  } else if (names.size() == 2) {
    message += quoted(names[0]) + " or " + quoted(names[1]);
  } else {
    message += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) message += ", ";
      message += quoted(names[i]);
    }
  }
  return message;
}

std::string elements_in_sequence(std::size_t count) {
  return count == 1 ? std::string("1 element in sequence")
                    : std::to_string(count) + " elements in sequence";
}

// The count is that of all fields, including those that may be left off. With name PageTool,
// variant Delete and one field the text is "struct variant PageTool::Delete with 1 element".
std::string ArrayWording::expectation(std::size_t field_count) const {
  std::string text = variant.empty()
                         ? "struct " + std::string(name)
                         : "struct variant " + std::string(name) + "::" + std::string(variant);
  text += field_count == 1 ? std::string(" with 1 element")
                           : " with " + std::to_string(field_count) + " elements";
  return text;
}

ReadResult<std::string> read_string_value(JsonValue& value, ReadContext) {
  if (!value.is_string()) return unexpected(invalid_type(value, "a string"));
  return std::move(value.as_string());
}

namespace {
constexpr std::string_view kPathWithoutNul = "a path without NUL characters";
// A std::string can hold NUL in its middle, and find searches its full length rather than stopping
// there.
bool holds_nul(const std::string& text) { return text.find('\0') != std::string::npos; }
}  // namespace

// Differs from read_file_path_value only in the wording for a value that is not a string.
ReadResult<std::string> read_path_value(JsonValue& value, ReadContext) {
  if (!value.is_string()) return unexpected(invalid_type(value, "path string"));
  if (holds_nul(value.as_string())) return unexpected(invalid_value(value, kPathWithoutNul));
  return std::move(value.as_string());
}

ReadResult<std::string> read_file_path_value(JsonValue& value, ReadContext) {
  if (!value.is_string()) return unexpected(invalid_type(value, "a string"));
  if (holds_nul(value.as_string())) return unexpected(invalid_value(value, kPathWithoutNul));
  return std::move(value.as_string());
}

ReadResult<bool> read_bool_value(JsonValue& value, ReadContext) {
  if (!value.is_boolean()) return unexpected(invalid_type(value, "a boolean"));
  return value.as_boolean();
}

// 4294967295 passes and 4294967296 is an invalid value. A value of the signed kind is refused
// whatever it holds, and a float such as 1.0 is an invalid type even when it is whole.
ReadResult<std::uint32_t> read_u32_value(JsonValue& value, ReadContext) {
  if (value.is_unsigned()) {
    if (value.as_unsigned() <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(value.as_unsigned());
    }
    return unexpected(invalid_value(value, "u32"));
  }
  if (value.is_signed()) return unexpected(invalid_value(value, "u32"));
  return unexpected(invalid_type(value, "u32"));
}

ReadResult<std::int32_t> read_i32_value(JsonValue& value, ReadContext) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (value.is_unsigned()) {
    // Positive numbers arrive as unsigned, so the upper bound is checked here too. kMax is cast to
    // unsigned so that both sides compare in the same type.
    if (value.as_unsigned() <= static_cast<std::uint64_t>(kMax)) {
      return static_cast<std::int32_t>(value.as_unsigned());
    }
    return unexpected(invalid_value(value, "i32"));
  }
  if (value.is_signed()) {
    if (value.as_signed() >= kMin && value.as_signed() <= kMax) {
      return static_cast<std::int32_t>(value.as_signed());
    }
    return unexpected(invalid_value(value, "i32"));
  }
  return unexpected(invalid_type(value, "i32"));
}

ReadResult<std::size_t> read_usize_value(JsonValue& value, ReadContext) {
  if (value.is_unsigned()) {
    // Where size_t has 64 bits this holds for every 64-bit value; it matters where size_t is
    // narrower.
    if (value.as_unsigned() <= std::numeric_limits<std::size_t>::max()) {
      return static_cast<std::size_t>(value.as_unsigned());
    }
    return unexpected(invalid_value(value, "usize"));
  }
  if (value.is_signed()) return unexpected(invalid_value(value, "usize"));
  return unexpected(invalid_type(value, "usize"));
}

float narrow_to_float(double number) {
  // NaN fails every comparison, so it needs its own test to take the plain cast.
  if (std::isnan(number) || std::fabs(number) <= FLT_MAX) return static_cast<float>(number);
  // Past FLT_MAX: round to nearest by hand (a plain conversion would be undefined).
  constexpr double kHalfwayToOverflow = 0x1.ffffffp+127;
  // The limit lies midway between FLT_MAX and 2^128, and a tie goes to infinity as in
  // round-to-nearest-even. 3.4028235e38 is just past FLT_MAX but below the midpoint, so it becomes
  // FLT_MAX; 1e39 becomes infinity.
  const float magnitude = std::fabs(number) >= kHalfwayToOverflow
                              ? std::numeric_limits<float>::infinity()
                              : FLT_MAX;
  return std::copysign(magnitude, static_cast<float>(std::signbit(number) ? -1.0f : 1.0f));
}

ReadResult<float> read_f32_value(JsonValue& value, ReadContext) {
  // Even the largest 64-bit integer is far inside the float range, so a plain cast does; it may
  // round, as 16777217 becomes 16777216.
  if (value.is_unsigned()) return static_cast<float>(value.as_unsigned());
  if (value.is_signed()) return static_cast<float>(value.as_signed());
  if (value.is_float()) return narrow_to_float(value.as_float());
  return unexpected(invalid_type(value, "f32"));
}

ReadResult<float> read_page_f32_value(JsonValue& value, ReadContext context) {
  auto number = read_f32_value(value, context);
  if (!number || !context.within_page_reach) return number;
  // Written as a negated <= so that NaN is refused along with infinities; exactly 1000000 in
  // either direction passes.
  if (!(std::fabs(*number) <= kPageReach)) {
    // The cast to long keeps decimals out of the text, giving "1000000".
    static const std::string reach = std::to_string(static_cast<long>(kPageReach));
    return unexpected(invalid_value(value, "a position or size from -" + reach + " to " + reach + " points"));
  }
  return number;
}

// Names are compared exactly, so "Rotate" does not match "rotate". read_tagged_choice uses the
// index to pick from its variants, so names must be in the same order as that table.
ReadResult<std::size_t> read_variant_name(const JsonValue& value,
                                          std::span<const std::string_view> names) {
  if (!value.is_string()) return unexpected(invalid_type(value, "variant identifier"));
  const std::string& name = value.as_string();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return unexpected(unknown_variant(name, names));
}

}  // namespace app_core
