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

// The three standard PDF families always, then each other family whose installed file is
// there: {"family", "installed": true, "standard"}.
std::vector<app_core::JsonValue> font_list(const FontIndex& index);

}  // namespace pdf_engine
