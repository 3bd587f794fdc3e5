#pragma once
// The font families the interface offers for new text.

#include <array>
#include <string_view>
#include <vector>

#include "fonts/font_index.hpp"
#include "records/json_value.hpp"

namespace pdf_engine {

inline constexpr std::array<std::string_view, 12> FONT_LIST_FAMILIES = {
    "Helvetica", "Times",   "Courier", "Arial",   "Calibri",      "Cambria",
    "Georgia",   "Segoe UI", "Tahoma", "Verdana", "Trebuchet MS", "Segoe Script"};

// One offered family: {"family", "installed", "standard"}.
app_core::JsonValue font_list_entry(std::string_view family, bool standard);

// The three standard PDF families always, then for each other family the installed font that
// serves it (the family itself, else its first installed stand-in) under the installed font's
// own family name without style words (its display name when the family is not known), each
// name once, in table order.
std::vector<app_core::JsonValue> font_list(const FontIndex& index);

}  // namespace pdf_engine
