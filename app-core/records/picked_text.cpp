/*
 * Turns the picked-text records into JSON and back. One constexpr table per record lists key,
 * member and reader; read_record walks that table for objects and arrays alike, and nested records
 * are reached through the reader functions named in the tables. The writers are separate chains of
 * RecordWriter calls, so a new field has to be added to both its table and its writer, or it is
 * lost on the round trip.
 */
#include "records/picked_text.hpp"

#include <array>

#include "records/record_writer.hpp"

namespace app_core {
namespace {

// The order here is the order of the array form, as in [[],"x",[0,0,1,1],0,12], and also the order
// in which missing fields are reported. Moving a row changes which arrays are accepted.
constexpr std::array<FieldReader<BlockLine>, 5> kBlockLineFields = {
    field<&BlockLine::objects, &read_list_value<&read_usize_value>>("objects"),
    field<&BlockLine::text, &read_string_value>("text"),
    field<&BlockLine::rect, &read_rect_value>("rect"),
    field<&BlockLine::baseline, &read_page_f32_value>("baseline"),
    field<&BlockLine::size, &read_page_f32_value>("size"),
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

// The two defaulted fields stay last so that an array may stop after stretch. Defaulted covers
// absence only: a null fromPage is still refused. stretch is a scale, not a page measure, so it is
// read without the kPageReach limit.
constexpr std::array<FieldReader<Drawn>, 5> kDrawnFields = {
    field<&Drawn::paper, &read_string_value>("paper"),
    field<&Drawn::face, &read_string_value>("face"),
    field<&Drawn::stretch, &read_f32_value>("stretch"),
    field<&Drawn::from_page, &read_bool_value>("fromPage", FieldPresence::Defaulted),
    field<&Drawn::set_in, &read_string_value>("setIn", FieldPresence::Defaulted),
};

// The context is handed down through the list and the nested records, so a page limit set for a
// block also holds for its lines. drawn may be null, absent from an object or left off the end of
// an array; each gives none.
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

// read_whole starts with a default ReadContext, so no kPageReach limit applies on this path.
ReadResult<Block> read_block(JsonValue value) { return read_whole<&read_block_value>(std::move(value)); }
ReadResult<BlockLine> read_block_line(JsonValue value) {
  return read_whole<&read_block_line_value>(std::move(value));
}
ReadResult<BlockFont> read_block_font(JsonValue value) {
  return read_whole<&read_block_font_value>(std::move(value));
}
ReadResult<Drawn> read_drawn(JsonValue value) { return read_whole<&read_drawn_value>(std::move(value)); }

JsonValue write_block_line(const BlockLine& line) {
  return RecordWriter()
      .put_list("objects", line.objects)
      .put("text", line.text)
      .put("rect", write_rect(line.rect))
      .put("baseline", write_f32(line.baseline))
      .put("size", write_f32(line.size))
      .done();
}

JsonValue write_block_font(const BlockFont& font) {
  return RecordWriter()
      .put("name", font.name)
      .put("family", font.family)
      .put("bold", font.bold)
      .put("italic", font.italic)
      .put("serif", font.serif)
      .put("mono", font.mono)
      .put("color", font.color)
      .done();
}

JsonValue write_drawn(const Drawn& drawn) {
  return RecordWriter()
      .put("paper", drawn.paper)
      .put("face", drawn.face)
      .put("stretch", write_f32(drawn.stretch))
      .put("fromPage", drawn.from_page)
      .put("setIn", drawn.set_in)
      .done();
}

// The order of the calls does not set the order of the output, where keys come sorted by byte.
JsonValue write_block(const Block& block) {
  return RecordWriter()
      .put("page", block.page)
      .put("version", block.version)
      .put_list("lines", block.lines, write_block_line)
      .put("rect", write_rect(block.rect))
      .put("font", write_block_font(block.font))
      .put("align", write_align(block.align))
      .put_optional("drawn", block.drawn, write_drawn)
      .done();
}

}  // namespace app_core
