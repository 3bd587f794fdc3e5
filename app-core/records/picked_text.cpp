#include "records/picked_text.hpp"

#include <array>

namespace app_core {
namespace {

constexpr std::array<FieldReader<BlockLine>, 5> kBlockLineFields = {
    field<&BlockLine::objects, &read_list_value<&read_usize_value>>("objects"),
    field<&BlockLine::text, &read_string_value>("text"),
    field<&BlockLine::rect, &read_rect_value>("rect"),
    field<&BlockLine::baseline, &read_f32_value>("baseline"),
    field<&BlockLine::size, &read_f32_value>("size"),
};

constexpr std::array<FieldReader<BlockFont>, 7> kBlockFontFields = {
    field<&BlockFont::name, &read_string_value>("name"),
    field<&BlockFont::family, &read_string_value>("family"),
    field<&BlockFont::bold, &read_bool_value>("bold"),
    field<&BlockFont::italic, &read_bool_value>("italic"),
    field<&BlockFont::serif, &read_bool_value>("serif"),
    field<&BlockFont::mono, &read_bool_value>("mono"),
    field<&BlockFont::color, &read_string_value>("color"),
};

constexpr std::array<FieldReader<Drawn>, 4> kDrawnFields = {
    field<&Drawn::paper, &read_string_value>("paper"),
    field<&Drawn::face, &read_string_value>("face"),
    field<&Drawn::stretch, &read_f32_value>("stretch"),
    field<&Drawn::from_page, &read_bool_value>("fromPage", FieldPresence::Defaulted),
};

constexpr std::array<FieldReader<Block>, 7> kBlockFields = {
    field<&Block::page, &read_u32_value>("page"),
    field<&Block::version, &read_u32_value>("version"),
    field<&Block::lines, &read_list_value<&read_block_line_value>>("lines"),
    field<&Block::rect, &read_rect_value>("rect"),
    field<&Block::font, &read_block_font_value>("font"),
    field<&Block::align, &read_align_value>("align"),
    field<&Block::drawn, &read_optional_value<&read_drawn_value>>("drawn",
                                                                   FieldPresence::Defaulted),
};

}  // namespace

ReadResult<BlockLine> read_block_line_value(JsonValue& value, ReadContext context) {
  return read_record(value, "BlockLine", kBlockLineFields, context);
}

ReadResult<BlockFont> read_block_font_value(JsonValue& value, ReadContext context) {
  return read_record(value, "BlockFont", kBlockFontFields, context);
}

ReadResult<Drawn> read_drawn_value(JsonValue& value, ReadContext context) {
  auto drawn = read_record(value, "Drawn", kDrawnFields, context);
  return drawn;
}

ReadResult<Block> read_block_value(JsonValue& value, ReadContext context) {
  return read_record(value, "Block", kBlockFields, context);
}

ReadResult<Block> read_block(JsonValue value) { return read_whole<&read_block_value>(std::move(value)); }
ReadResult<BlockLine> read_block_line(JsonValue value) {
  return read_whole<&read_block_line_value>(std::move(value));
}
ReadResult<BlockFont> read_block_font(JsonValue value) {
  return read_whole<&read_block_font_value>(std::move(value));
}
ReadResult<Drawn> read_drawn(JsonValue value) { return read_whole<&read_drawn_value>(std::move(value)); }

JsonValue write_block_line(const BlockLine& line) {
  JsonValue::Array objects;
  objects.reserve(line.objects.size());
  for (std::size_t index : line.objects) objects.emplace_back(index);
  JsonValue::Object members;
  members.emplace("objects", JsonValue(std::move(objects)));
  members.emplace("text", JsonValue(line.text));
  members.emplace("rect", write_rect(line.rect));
  members.emplace("baseline", write_f32(line.baseline));
  members.emplace("size", write_f32(line.size));
  return JsonValue(std::move(members));
}

JsonValue write_block_font(const BlockFont& font) {
  JsonValue::Object members;
  members.emplace("name", JsonValue(font.name));
  members.emplace("family", JsonValue(font.family));
  members.emplace("bold", JsonValue(font.bold));
  members.emplace("italic", JsonValue(font.italic));
  members.emplace("serif", JsonValue(font.serif));
  members.emplace("mono", JsonValue(font.mono));
  members.emplace("color", JsonValue(font.color));
  return JsonValue(std::move(members));
}

JsonValue write_drawn(const Drawn& drawn) {
  JsonValue::Object members;
  members.emplace("paper", JsonValue(drawn.paper));
  members.emplace("face", JsonValue(drawn.face));
  members.emplace("stretch", write_f32(drawn.stretch));
  members.emplace("fromPage", JsonValue(drawn.from_page));
  return JsonValue(std::move(members));
}

JsonValue write_block(const Block& block) {
  JsonValue::Array lines;
  lines.reserve(block.lines.size());
  for (const auto& line : block.lines) lines.push_back(write_block_line(line));
  JsonValue::Object members;
  members.emplace("page", JsonValue(block.page));
  members.emplace("version", JsonValue(block.version));
  members.emplace("lines", JsonValue(std::move(lines)));
  members.emplace("rect", write_rect(block.rect));
  members.emplace("font", write_block_font(block.font));
  members.emplace("align", write_align(block.align));
  members.emplace("drawn", block.drawn ? write_drawn(*block.drawn) : JsonValue());
  return JsonValue(std::move(members));
}

}  // namespace app_core
