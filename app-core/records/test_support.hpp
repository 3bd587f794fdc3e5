#pragma once
// Helpers shared by the records' tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "records/json_parse.hpp"
#include "records/json_value.hpp"
#include "records/json_write.hpp"

namespace app_core::testing {

inline JsonValue json(std::string_view text) {
  auto value = parse_json(text);
  if (!value) {
    ADD_FAILURE() << "test JSON does not parse: " << text << ": " << value.error();
    return JsonValue();
  }
  return std::move(*value);
}

// The failure message of a reader for the JSON text, or "<read>" when it succeeds.
template <class Reader>
std::string failure_of(Reader read, std::string_view text) {
  auto result = read(json(text));
  return result ? std::string("<read>") : result.error();
}

// The value of a reader that must succeed.
template <class Reader>
auto read_ok(Reader read, std::string_view text) {
  auto result = read(json(text));
  EXPECT_TRUE(result) << text << " -> " << (result ? std::string() : result.error());
  using Value = std::decay_t<decltype(*result)>;
  return result ? std::move(*result) : Value{};
}

struct MessageCase {
  const char* json;
  const char* message;
};

template <class Reader>
void expect_messages(Reader read, std::initializer_list<MessageCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(failure_of(read, c.json), c.message) << c.json;
}

}  // namespace app_core::testing
