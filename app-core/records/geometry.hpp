#pragma once
// Where on a page something is or happens: boxes, placements, picked areas, alignment.
// Coordinates are PDF points, counted from the visible box's lower-left corner with y growing up.

#include <cstdint>
#include <string_view>
#include <variant>

#include "records/json_value.hpp"
#include "records/read_rules.hpp"

namespace app_core {

// A box; nothing ties the four values together (left may exceed right, infinities pass).
struct Rect {
  float left = 0;
  float bottom = 0;
  float right = 0;
  float top = 0;
  bool operator==(const Rect&) const = default;
};

// A box on one page (index from 0).
struct Placement {
  std::uint32_t page = 0;
  Rect rect;
  bool operator==(const Placement&) const = default;
};

// What the user dragged across ...
struct RectArea {
  Rect rect;
  bool operator==(const RectArea&) const = default;
};
// ... or clicked, when picking text.
struct PointArea {
  float x = 0;
  float y = 0;
  bool operator==(const PointArea&) const = default;
};
using Area = std::variant<RectArea, PointArea>;

// Which part of a block is anchored when new text makes it wider or narrower.
enum class Align { Left, Right, Center };

// "LEFT", "RIGHT", "CENTER".
std::string_view align_name(Align align);

ReadResult<Rect> read_rect(JsonValue value);
ReadResult<Placement> read_placement(JsonValue value);
ReadResult<Area> read_area(JsonValue value);
ReadResult<Align> read_align(JsonValue value);

// An object with left, bottom, right, top; a value that is not finite becomes null.
JsonValue write_rect(const Rect& rect);
// The name as a JSON text.
JsonValue write_align(Align align);

// Building blocks for the readers of records that hold these.
ReadResult<Rect> read_rect_value(JsonValue& value, ReadContext context);
ReadResult<Placement> read_placement_value(JsonValue& value, ReadContext context);
ReadResult<Area> read_area_value(JsonValue& value, ReadContext context);
ReadResult<Align> read_align_value(JsonValue& value, ReadContext context);

// A float for a reply: its exact double, or null when it is not finite.
JsonValue write_f32(float number);

}  // namespace app_core
