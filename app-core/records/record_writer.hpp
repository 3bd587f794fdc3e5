#pragma once
// Builds the JSON object of one reply record field by field. The object keeps its keys in byte
// order, so the order of the calls never shows in the written text.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "records/json_value.hpp"

namespace app_core {

// Writes a plain value (text, number, flag) as itself.
struct AsJson {
  template <class T>
  JsonValue operator()(const T& value) const {
    return JsonValue(value);
  }
};

// An array of every item, each written by `write`.
template <class Range, class Write = AsJson>
JsonValue write_list(const Range& items, Write write = {}) {
  JsonValue::Array elements;
  elements.reserve(items.size());
  for (const auto& item : items) elements.push_back(write(item));
  return JsonValue(std::move(elements));
}

class RecordWriter {
 public:
  RecordWriter& put(std::string_view key, JsonValue value) {
    members_.insert_or_assign(std::string(key), std::move(value));
    return *this;
  }

  template <class Range, class Write = AsJson>
  RecordWriter& put_list(std::string_view key, const Range& items, Write write = {}) {
    return put(key, write_list(items, std::move(write)));
  }

  // An absent value is written as null, never left out.
  template <class T, class Write = AsJson>
  RecordWriter& put_optional(std::string_view key, const std::optional<T>& value, Write write = {}) {
    return put(key, value ? write(*value) : JsonValue());
  }

  JsonValue done() { return JsonValue(std::move(members_)); }

 private:
  JsonValue::Object members_;
};

}  // namespace app_core
