#pragma once
// A mark over a dragged box: a highlight, a white-out or a box outline.

#include <string>
#include <variant>

#include "records/json_value.hpp"
#include "records/read_rules.hpp"

namespace app_core {

// Filled with the colour, see-through, multiplied with the page.
struct HighlightMark {
  std::string color;
  bool operator==(const HighlightMark&) const = default;
};
// Filled with the colour, opaque (white-out).
struct CoverMark {
  std::string color;
  bool operator==(const CoverMark&) const = default;
};
// The box's edge drawn with the colour; width in points.
struct OutlineMark {
  std::string color;
  float width = 0;
  bool operator==(const OutlineMark&) const = default;
};
using Mark = std::variant<HighlightMark, CoverMark, OutlineMark>;

ReadResult<Mark> read_mark(JsonValue value);
ReadResult<Mark> read_mark_value(JsonValue& value, ReadContext context);

}  // namespace app_core
