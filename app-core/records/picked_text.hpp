#pragma once
// A piece of page text the user picked: written into the pick reply, sent back unchanged
// (apart from Drawn::from_page) with pdf_replace, and read again here.
// Positions are relative to the page's visible box, y upwards.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/geometry.hpp"
#include "records/json_value.hpp"
#include "records/read_rules.hpp"

namespace app_core {

struct BlockLine {
  std::vector<std::size_t> objects;  // page object indices, left to right; empty when read from a picture
  std::string text;
  Rect rect;
  float baseline = 0;
  float size = 0;  // points
  bool operator==(const BlockLine&) const = default;
};

struct BlockFont {
  std::string name;    // base font name as stored (subset tag kept)
  std::string family;
  bool bold = false;
  bool italic = false;
  bool serif = false;
  bool mono = false;
  std::string color;   // "#rrggbb"
  bool operator==(const BlockFont&) const = default;
};

// The extra facts a scanned block carries so that its new text can be drawn to match.
struct Drawn {
  std::string paper;        // colour of the paper around the text
  std::string face;         // key of the matched installed face, e.g. "arialbold"
  float stretch = 1.0f;     // horizontal scale of that face
  bool from_page = false;   // build the new text from letters cut out of the page
  // The installed family the text will be set in, as the computer lists it (the matched face
  // itself, or the font standing in for it); empty when the pick did not say.
  std::string set_in;
  bool operator==(const Drawn&) const = default;
};

struct Block {
  std::uint32_t page = 0;
  std::uint32_t version = 0;  // the page's version when picked
  std::vector<BlockLine> lines;  // top to bottom
  Rect rect;
  BlockFont font;
  Align align = Align::Left;
  std::optional<Drawn> drawn;
  bool operator==(const Block&) const = default;
};

ReadResult<Block> read_block(JsonValue value);
ReadResult<BlockLine> read_block_line(JsonValue value);
ReadResult<BlockFont> read_block_font(JsonValue value);
ReadResult<Drawn> read_drawn(JsonValue value);

ReadResult<Block> read_block_value(JsonValue& value, ReadContext context);
ReadResult<BlockLine> read_block_line_value(JsonValue& value, ReadContext context);
ReadResult<BlockFont> read_block_font_value(JsonValue& value, ReadContext context);
ReadResult<Drawn> read_drawn_value(JsonValue& value, ReadContext context);

// Objects holding every key; a drawn of none is null; floats not finite are null.
JsonValue write_block(const Block& block);
JsonValue write_block_line(const BlockLine& line);
JsonValue write_block_font(const BlockFont& font);
JsonValue write_drawn(const Drawn& drawn);

}  // namespace app_core
