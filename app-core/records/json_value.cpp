/*
 * Gives checked access to the single variant behind a JSON value. The index of that variant is the
 * kind, so a caller tests the kind first and then takes the matching alternative. With asserts
 * compiled out, a wrong kind makes std::get throw std::bad_variant_access.
 */
#include "records/json_value.hpp"

#include <cassert>

namespace app_core {

JsonValue::JsonValue(const JsonValue& other) = default;
JsonValue::JsonValue(JsonValue&& other) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue& other) = default;
JsonValue& JsonValue::operator=(JsonValue&& other) noexcept = default;
JsonValue::~JsonValue() = default;

// The integral constructor would store 5 as unsigned, so this starts from null and assigns the
// int64_t alternative directly.
JsonValue JsonValue::signed_integer(std::int64_t number) {
  JsonValue value;
  value.data_ = number;
  return value;
}

bool JsonValue::as_boolean() const {
  assert(is_boolean());
  return std::get<bool>(data_);
}

std::uint64_t JsonValue::as_unsigned() const {
  assert(is_unsigned());
  return std::get<std::uint64_t>(data_);
}

std::int64_t JsonValue::as_signed() const {
  assert(is_signed());
  return std::get<std::int64_t>(data_);
}

double JsonValue::as_float() const {
  assert(is_float());
  return std::get<double>(data_);
}

const std::string& JsonValue::as_string() const {
  assert(is_string());
  return std::get<std::string>(data_);
}

std::string& JsonValue::as_string() {
  assert(is_string());
  return std::get<std::string>(data_);
}

const JsonValue::Array& JsonValue::as_array() const {
  assert(is_array());
  return std::get<Array>(data_);
}

JsonValue::Array& JsonValue::as_array() {
  assert(is_array());
  return std::get<Array>(data_);
}

const JsonValue::Object& JsonValue::as_object() const {
  assert(is_object());
  return std::get<Object>(data_);
}

JsonValue::Object& JsonValue::as_object() {
  assert(is_object());
  return std::get<Object>(data_);
}

const JsonValue* JsonValue::find(std::string_view key) const {
  if (!is_object()) return nullptr;
  const auto& members = std::get<Object>(data_);
  // The map's transparent std::less<> compares the view with the keys directly, so no temporary
  // std::string is built.
  auto it = members.find(key);
  return it == members.end() ? nullptr : &it->second;
}

// The kind counts as well as the content: unsigned 1 differs from signed 1 and from 1.0, and a NaN
// differs from itself.
bool operator==(const JsonValue& a, const JsonValue& b) { return a.data_ == b.data_; }

}  // namespace app_core
