/*
 * Reads a mark from JSON by matching its tag against a table of variants, whose entry then fills
 * the chosen struct from that struct's own field table.
 */
#include "records/mark.hpp"

#include <array>

namespace app_core {
namespace {

constexpr std::array<FieldReader<HighlightMark>, 1> kHighlightFields = {
    field<&HighlightMark::color, &read_string_value>("color"),
};
constexpr std::array<FieldReader<CoverMark>, 1> kCoverFields = {
    field<&CoverMark::color, &read_string_value>("color"),
};
// Order matters: the array form takes color and then width, and an outline lacking both is
// reported for color.
constexpr std::array<FieldReader<OutlineMark>, 2> kOutlineFields = {
    field<&OutlineMark::color, &read_string_value>("color"),
    field<&OutlineMark::width, &read_page_f32_value>("width"),
};

// The unknown-variant message lists the tags in this order. Matching is case-sensitive, so
// Highlight is refused.
constexpr std::array<TaggedVariant<Mark>, 3> kMarkVariants = {{
    {"highlight", "Highlight", &read_alternative<Mark, HighlightMark, kHighlightFields>},
    {"cover", "Cover", &read_alternative<Mark, CoverMark, kCoverFields>},
    {"outline", "Outline", &read_alternative<Mark, OutlineMark, kOutlineFields>},
}};

}  // namespace

ReadResult<Mark> read_mark_value(JsonValue& value, ReadContext context) {
  return read_tagged_choice(value, "Mark", kMarkVariants, context);
}

ReadResult<Mark> read_mark(JsonValue value) { return read_whole<&read_mark_value>(std::move(value)); }

}  // namespace app_core
