/*
 * Turns JSON values into boxes, placements, areas and alignments, and boxes and alignments back
 * into JSON. The field tables drive the shared record readers. The *_value functions read one part
 * of a larger record and hand the caller's context down, while read_rect and its siblings wrap
 * them for a value that stands alone.
 */
#include "records/geometry.hpp"

#include <array>
#include <cmath>

#include "records/record_writer.hpp"

namespace app_core {
namespace {

// Table order is the array form's order and decides which missing field is named first: without
// left and top, the message names left.
constexpr std::array<FieldReader<Rect>, 4> kRectFields = {
    field<&Rect::left, &read_page_f32_value>("left"),
    field<&Rect::bottom, &read_page_f32_value>("bottom"),
    field<&Rect::right, &read_page_f32_value>("right"),
    field<&Rect::top, &read_page_f32_value>("top"),
};

constexpr std::array<FieldReader<Placement>, 2> kPlacementFields = {
    field<&Placement::page, &read_u32_value>("page"),
    field<&Placement::rect, &read_rect_value>("rect"),
};

constexpr std::array<FieldReader<RectArea>, 1> kRectAreaFields = {
    field<&RectArea::rect, &read_rect_value>("rect"),
};

constexpr std::array<FieldReader<PointArea>, 2> kPointAreaFields = {
    field<&PointArea::x, &read_page_f32_value>("x"),
    field<&PointArea::y, &read_page_f32_value>("y"),
};

// The first text is the tag expected in JSON, the second the name used in messages, as in
// `Area::Point`.
constexpr std::array<TaggedVariant<Area>, 2> kAreaVariants = {{
    {"rect", "Rect", &read_alternative<Area, RectArea, kRectAreaFields>},
    {"point", "Point", &read_alternative<Area, PointArea, kPointAreaFields>},
}};

// The two arrays run in parallel: "CENTER" is found at index 2, which picks Align::Center. Keep
// them in step with each other and with align_name.
constexpr std::array<std::string_view, 3> kAlignNames = {"LEFT", "RIGHT", "CENTER"};
constexpr std::array<Align, 3> kAligns = {Align::Left, Align::Right, Align::Center};

}  // namespace

std::string_view align_name(Align align) {
  switch (align) {
    case Align::Left: return "LEFT";
    case Align::Right: return "RIGHT";
    case Align::Center: return "CENTER";
  }
  return "LEFT";
}

ReadResult<Rect> read_rect_value(JsonValue& value, ReadContext context) {
  return read_record(value, "Rect", kRectFields, context);
}

ReadResult<Placement> read_placement_value(JsonValue& value, ReadContext context) {
  return read_record(value, "Placement", kPlacementFields, context);
}

ReadResult<Area> read_area_value(JsonValue& value, ReadContext context) {
  return read_tagged_choice(value, "Area", kAreaVariants, context);
}

ReadResult<Align> read_align_value(JsonValue& value, ReadContext) {
  if (value.is_string()) {
    auto index = read_variant_name(value, kAlignNames);
    if (!index) return unexpected(std::move(index).error());
    return kAligns[*index];
  }
  if (value.is_object()) {
    const auto& members = value.as_object();
    if (members.size() != 1) return unexpected(std::string("invalid value: map, expected map with a single key"));
    const auto& [key, member] = *members.begin();
    // The key is checked before its value, so `{"left":1}` is reported as an unknown variant, not
    // for the 1.
    auto index = read_variant_name(JsonValue(key), kAlignNames);
    if (!index) return unexpected(std::move(index).error());
    if (!member.is_null()) return unexpected(invalid_type(member, "unit"));
    return kAligns[*index];
  }
  return unexpected(invalid_type(value, "string or map"));
}

ReadResult<Rect> read_rect(JsonValue value) { return read_whole<&read_rect_value>(std::move(value)); }
ReadResult<Placement> read_placement(JsonValue value) {
  return read_whole<&read_placement_value>(std::move(value));
}
ReadResult<Area> read_area(JsonValue value) { return read_whole<&read_area_value>(std::move(value)); }
ReadResult<Align> read_align(JsonValue value) {
  return read_whole<&read_align_value>(std::move(value));
}

// JSON has no spelling for infinity or NaN. The null written instead is refused by read_rect, so
// only finite boxes can be read back.
JsonValue write_f32(float number) {
  if (!std::isfinite(number)) return JsonValue();
  return JsonValue(static_cast<double>(number));
}

JsonValue write_rect(const Rect& rect) {
  return RecordWriter()
      .put("left", write_f32(rect.left))
      .put("bottom", write_f32(rect.bottom))
      .put("right", write_f32(rect.right))
      .put("top", write_f32(rect.top))
      .done();
}

JsonValue write_align(Align align) { return JsonValue(align_name(align)); }

}  // namespace app_core
