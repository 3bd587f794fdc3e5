#pragma once
// Reads request text into a JsonValue, keeping each number's kind as written.

#include <string>
#include <string_view>

#include "records/expected.hpp"
#include "records/json_value.hpp"

namespace app_core {

// Arrays and objects may nest this deep; deeper text is refused rather than risking the stack.
inline constexpr std::size_t kJsonMaxDepth = 128;

// The value, or one sentence saying why the text is not JSON.
// Rules: integers without fraction or exponent become unsigned (not negative) or signed
// (negative) when they fit 64 bits; everything else, "-0" included, becomes floating.
// A repeated key keeps the value that comes last. Text must be UTF-8.
Expected<JsonValue, std::string> parse_json(std::string_view text);

}  // namespace app_core
