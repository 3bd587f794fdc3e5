#pragma once
// Members of the JSON objects that command calls carry, read with a fallback.

#include <string>
#include <string_view>

#include "records/json_parse.hpp"

namespace desktop {

// A text member of a JSON object, or the fallback.
inline std::string text_member(const app_core::JsonValue& object, std::string_view key, std::string fallback = {}) {
  const auto* member = object.find(key);
  return member && member->is_string() ? member->as_string() : fallback;
}

inline bool flag_member(const app_core::JsonValue& object, std::string_view key) {
  const auto* member = object.find(key);
  return member && member->is_boolean() && member->as_boolean();
}

}  // namespace desktop
