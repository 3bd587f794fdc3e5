/*
 * Reads a text box from a JSON object or array by running one field table over it; the whole-value
 * entry point wraps the one that takes a context.
 */
#include "records/new_text.hpp"

#include <array>

namespace app_core {
namespace {

// Array elements are matched in this order. The two defaulted flags stand last, so an array may
// stop after six or seven elements.
constexpr std::array<FieldReader<NewText>, 8> kNewTextFields = {
    field<&NewText::x, &read_page_f32_value>("x"),
    field<&NewText::y, &read_page_f32_value>("y"),
    field<&NewText::text, &read_string_value>("text"),
    field<&NewText::size, &read_page_f32_value>("size"),
    field<&NewText::color, &read_string_value>("color"),
    field<&NewText::family, &read_string_value>("family"),
    field<&NewText::bold, &read_bool_value>("bold", FieldPresence::Defaulted),
    field<&NewText::italic, &read_bool_value>("italic", FieldPresence::Defaulted),
};

}  // namespace

ReadResult<NewText> read_new_text_value(JsonValue& value, ReadContext context) {
  return read_record(value, "NewText", kNewTextFields, context);
}

ReadResult<NewText> read_new_text(JsonValue value) {
  return read_whole<&read_new_text_value>(std::move(value));
}

}  // namespace app_core
