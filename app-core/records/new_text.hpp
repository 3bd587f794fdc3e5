#pragma once
// The text box that pdf_add_text adds to a page.

#include <string>

#include "records/json_value.hpp"
#include "records/read_rules.hpp"

namespace app_core {

struct NewText {
  float x = 0;         // left end of the first line's baseline
  float y = 0;         // height of the first line's baseline
  std::string text;    // lines separated by line feeds
  float size = 0;      // points
  std::string color;   // "#rrggbb" as sent; not checked here
  std::string family;  // font family name as sent
  bool bold = false;
  bool italic = false;
  bool operator==(const NewText&) const = default;
};

ReadResult<NewText> read_new_text(JsonValue value);
ReadResult<NewText> read_new_text_value(JsonValue& value, ReadContext context);

}  // namespace app_core
