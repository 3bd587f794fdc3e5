#pragma once
// The argument record of every command that takes arguments. Each parser takes the `args`
// value over and gives the record, or the whole sentence "Bad request: <reader's message>".
// Parsers check kinds only: whether a document is open or a page exists is found out later.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/expected.hpp"
#include "records/geometry.hpp"
#include "records/json_value.hpp"
#include "records/mark.hpp"
#include "records/new_text.hpp"
#include "records/page_tool.hpp"
#include "records/picked_text.hpp"

namespace app_core {

template <class T>
using ParseResult = Expected<T, std::string>;

inline constexpr std::string_view kBadRequest = "Bad request: ";

// pdf_close, pdf_undo
struct Id {
  std::string id;
  bool operator==(const Id&) const = default;
};
// pdf_render
struct RenderArgs {
  std::string id;
  std::uint32_t page = 0;
  std::int32_t width = 0;  // pixels
  bool operator==(const RenderArgs&) const = default;
};
// pdf_pick
struct PickArgs {
  std::string id;
  std::uint32_t page = 0;
  Area area;
  bool operator==(const PickArgs&) const = default;
};
// pdf_replace
struct ReplaceArgs {
  std::string id;
  Block block;
  std::vector<std::string> texts;  // one per line; may be empty
  Align align = Align::Left;
  bool operator==(const ReplaceArgs&) const = default;
};
// pdf_add_text
struct AddTextArgs {
  std::string id;
  std::uint32_t page = 0;
  NewText text;
  bool operator==(const AddTextArgs&) const = default;
};
// pdf_add_mark
struct AddMarkArgs {
  std::string id;
  Placement at;
  Mark mark;
  bool operator==(const AddMarkArgs&) const = default;
};
// pdf_add_picture: a file (`path`) or the picture as text (`png`); the dispatcher chooses.
struct AddPictureArgs {
  std::string id;
  Placement at;
  std::optional<std::string> path;
  std::optional<std::string> png;
  bool operator==(const AddPictureArgs&) const = default;
};
// pdf_pages
struct PagesArgs {
  std::string id;
  PageTool tool;
  bool operator==(const PagesArgs&) const = default;
};
// pdf_save: no path lets the save choose the target.
struct SaveArgs {
  std::string id;
  std::optional<std::string> path;
  bool operator==(const SaveArgs&) const = default;
};
// pdf_export_text
struct ExportTextArgs {
  std::string id;
  std::string path;
  bool operator==(const ExportTextArgs&) const = default;
};
// pdf_export_pictures
struct ExportPicturesArgs {
  std::string id;
  std::string format;  // "png" or "jpg" as the interface offers them
  float dpi = 0;
  std::string path;
  std::string dir;
  bool operator==(const ExportPicturesArgs&) const = default;
};
// pdf_open
struct OpenArgs {
  std::string path;
  std::optional<std::string> password;
  bool operator==(const OpenArgs&) const = default;
};
// pdf_from_pictures: the pictures in page order; may be empty here.
struct FromPicturesArgs {
  std::vector<std::string> paths;
  bool operator==(const FromPicturesArgs&) const = default;
};
// picture_preview
struct PreviewArgs {
  std::string path;
  std::optional<std::uint32_t> max;  // longest side in pixels
  bool operator==(const PreviewArgs&) const = default;
};

ParseResult<Id> parse_id_args(JsonValue args);
ParseResult<RenderArgs> parse_render_args(JsonValue args);
ParseResult<PickArgs> parse_pick_args(JsonValue args);
ParseResult<ReplaceArgs> parse_replace_args(JsonValue args);
ParseResult<AddTextArgs> parse_add_text_args(JsonValue args);
ParseResult<AddMarkArgs> parse_add_mark_args(JsonValue args);
ParseResult<AddPictureArgs> parse_add_picture_args(JsonValue args);
ParseResult<PagesArgs> parse_pages_args(JsonValue args);
ParseResult<SaveArgs> parse_save_args(JsonValue args);
ParseResult<ExportTextArgs> parse_export_text_args(JsonValue args);
ParseResult<ExportPicturesArgs> parse_export_pictures_args(JsonValue args);
ParseResult<OpenArgs> parse_open_args(JsonValue args);
ParseResult<FromPicturesArgs> parse_from_pictures_args(JsonValue args);
ParseResult<PreviewArgs> parse_preview_args(JsonValue args);

}  // namespace app_core
