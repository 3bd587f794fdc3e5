/*
 * Turns a command's JSON arguments into typed records, or into an error text that begins with
 * kBadRequest. Each record has a constant table whose rows tie a JSON name to a member and to the
 * reader for its value. The public functions only choose a table and a record name; parse_args
 * does the shared work by handing both to read_record. A new argument therefore needs a member and
 * a row in its table, and no parsing code of its own.
 */
#include "records/command_args.hpp"

#include <array>

namespace app_core {
namespace {

// Every argument record but Id is named "A" in messages; the interface has always seen that.
constexpr std::string_view kArgsName = "A";

// The row count is part of the array's type, here and in the tables below: a row added without
// raising it does not compile.
constexpr std::array<FieldReader<Id>, 1> kIdFields = {
    field<&Id::id, &read_string_value>("id"),
};
// page is read as unsigned and width as signed, and the table sets no further range for either.
constexpr std::array<FieldReader<RenderArgs>, 3> kRenderFields = {
    field<&RenderArgs::id, &read_string_value>("id"),
    field<&RenderArgs::page, &read_u32_value>("page"),
    field<&RenderArgs::width, &read_i32_value>("width"),
};
constexpr std::array<FieldReader<PickArgs>, 3> kPickFields = {
    field<&PickArgs::id, &read_string_value>("id"),
    field<&PickArgs::page, &read_u32_value>("page"),
    field<&PickArgs::area, &read_area_value>("area"),
};
// Readers nest: read_list_value is given the reader for a single element, so texts is a list whose
// items go through read_string_value.
constexpr std::array<FieldReader<ReplaceArgs>, 4> kReplaceFields = {
    field<&ReplaceArgs::id, &read_string_value>("id"),
    field<&ReplaceArgs::block, &read_block_value>("block"),
    field<&ReplaceArgs::texts, &read_list_value<&read_string_value>>("texts"),
    field<&ReplaceArgs::align, &read_align_value>("align"),
};
constexpr std::array<FieldReader<AddTextArgs>, 3> kAddTextFields = {
    field<&AddTextArgs::id, &read_string_value>("id"),
    field<&AddTextArgs::page, &read_u32_value>("page"),
    field<&AddTextArgs::text, &read_new_text_value>("text"),
};
// "at" goes through the same reader as in AddPictureArgs, so a change to read_placement_value
// affects both commands.
constexpr std::array<FieldReader<AddMarkArgs>, 3> kAddMarkFields = {
    field<&AddMarkArgs::id, &read_string_value>("id"),
    field<&AddMarkArgs::at, &read_placement_value>("at"),
    field<&AddMarkArgs::mark, &read_mark_value>("mark"),
};
// path and png may each be left out, and the table does not look at one in the light of the other.
// Which of them counts is for the code that receives the record to decide.
constexpr std::array<FieldReader<AddPictureArgs>, 4> kAddPictureFields = {
    field<&AddPictureArgs::id, &read_string_value>("id"),
    field<&AddPictureArgs::at, &read_placement_value>("at"),
    field<&AddPictureArgs::path, &read_optional_value<&read_file_path_value>>(
        "path", FieldPresence::Defaulted),
    field<&AddPictureArgs::png, &read_optional_value<&read_string_value>>(
        "png", FieldPresence::Defaulted),
};
constexpr std::array<FieldReader<PagesArgs>, 2> kPagesFields = {
    field<&PagesArgs::id, &read_string_value>("id"),
    field<&PagesArgs::tool, &read_page_tool_value>("tool"),
};
// Here path may be left out, whereas the row for ExportTextArgs below is not marked as Defaulted.
constexpr std::array<FieldReader<SaveArgs>, 2> kSaveFields = {
    field<&SaveArgs::id, &read_string_value>("id"),
    field<&SaveArgs::path, &read_optional_value<&read_file_path_value>>("path",
                                                                     FieldPresence::Defaulted),
};
constexpr std::array<FieldReader<ExportTextArgs>, 2> kExportTextFields = {
    field<&ExportTextArgs::id, &read_string_value>("id"),
    field<&ExportTextArgs::path, &read_file_path_value>("path"),
};
// format is taken as plain text, so the table accepts names that no exporter may know. path and
// dir are separate rows, and neither is marked as Defaulted.
constexpr std::array<FieldReader<ExportPicturesArgs>, 5> kExportPicturesFields = {
    field<&ExportPicturesArgs::id, &read_string_value>("id"),
    field<&ExportPicturesArgs::format, &read_string_value>("format"),
    field<&ExportPicturesArgs::dpi, &read_f32_value>("dpi"),
    field<&ExportPicturesArgs::path, &read_file_path_value>("path"),
    field<&ExportPicturesArgs::dir, &read_file_path_value>("dir"),
};
constexpr std::array<FieldReader<OpenArgs>, 2> kOpenFields = {
    field<&OpenArgs::path, &read_file_path_value>("path"),
    field<&OpenArgs::password, &read_optional_value<&read_string_value>>(
        "password", FieldPresence::Defaulted),
};
constexpr std::array<FieldReader<FromPicturesArgs>, 1> kFromPicturesFields = {
    field<&FromPicturesArgs::paths, &read_list_value<&read_file_path_value>>("paths"),
};
// max stays optional in the record because preview_bound tells absent from zero: no value gives
// 1200, while 0 gives 64.
constexpr std::array<FieldReader<PreviewArgs>, 2> kPreviewFields = {
    field<&PreviewArgs::path, &read_file_path_value>("path"),
    field<&PreviewArgs::max, &read_optional_value<&read_u32_value>>("max",
                                                                    FieldPresence::Defaulted),
};

// args is a reference to the calling function's own parameter, so whatever read_record does to it
// does not reach that function's caller. name is the record's name for messages.
template <class R, std::size_t K>
ParseResult<R> parse_args(JsonValue& args, std::string_view name,
                          const std::array<FieldReader<R>, K>& fields) {
  // within_page_reach is set in this one place, so the commands cannot differ in it.
  auto record = read_record(args, name, fields, ReadContext{.within_page_reach = true});
  // The prefix is added here and not by the single readers, so an error from any row starts the
  // same way. The tests and the fuzz target both check for it.
  if (!record) return unexpected(std::string(kBadRequest) + std::move(record).error());
  return std::move(*record);
}

}  // namespace

// These functions take the JSON by value: a caller that needs it again passes a copy, as the fuzz
// target does with one value for many parsers, and one that is done with it can move it in.
ParseResult<Id> parse_id_args(JsonValue args) { return parse_args(args, "Id", kIdFields); }
ParseResult<RenderArgs> parse_render_args(JsonValue args) {
  return parse_args(args, kArgsName, kRenderFields);
}
ParseResult<PickArgs> parse_pick_args(JsonValue args) {
  return parse_args(args, kArgsName, kPickFields);
}
ParseResult<ReplaceArgs> parse_replace_args(JsonValue args) {
  return parse_args(args, kArgsName, kReplaceFields);
}
ParseResult<AddTextArgs> parse_add_text_args(JsonValue args) {
  return parse_args(args, kArgsName, kAddTextFields);
}
ParseResult<AddMarkArgs> parse_add_mark_args(JsonValue args) {
  return parse_args(args, kArgsName, kAddMarkFields);
}
ParseResult<AddPictureArgs> parse_add_picture_args(JsonValue args) {
  return parse_args(args, kArgsName, kAddPictureFields);
}
ParseResult<PagesArgs> parse_pages_args(JsonValue args) {
  return parse_args(args, kArgsName, kPagesFields);
}
ParseResult<SaveArgs> parse_save_args(JsonValue args) {
  return parse_args(args, kArgsName, kSaveFields);
}
ParseResult<ExportTextArgs> parse_export_text_args(JsonValue args) {
  return parse_args(args, kArgsName, kExportTextFields);
}
ParseResult<ExportPicturesArgs> parse_export_pictures_args(JsonValue args) {
  return parse_args(args, kArgsName, kExportPicturesFields);
}
ParseResult<OpenArgs> parse_open_args(JsonValue args) {
  return parse_args(args, kArgsName, kOpenFields);
}
ParseResult<FromPicturesArgs> parse_from_pictures_args(JsonValue args) {
  return parse_args(args, kArgsName, kFromPicturesFields);
}
// With {"path":"x","max":-1} the path can be read but max does not fit read_u32_value, so the
// result is an error starting with "Bad request: " and no record.
ParseResult<PreviewArgs> parse_preview_args(JsonValue args) {
  return parse_args(args, kArgsName, kPreviewFields);
}

}  // namespace app_core
