/*
 * Reads one page operation from JSON: the tag picks an entry in the variant table, and that
 * entry's reader fills the matching struct from its own field table. A further operation needs a
 * struct in the PageTool variant, a field table and an entry in the variant table. No value is
 * compared with a document here, so a page number may be out of range for it.
 */
#include "records/page_tool.hpp"

#include <array>

namespace app_core {
namespace {

// quarters has the signed reader, so a negative count can be read, while page goes through the
// unsigned one.
constexpr std::array<FieldReader<RotatePage>, 2> kRotateFields = {
    field<&RotatePage::page, &read_u32_value>("page"),
    field<&RotatePage::quarters, &read_i32_value>("quarters"),
};
constexpr std::array<FieldReader<DeletePage>, 1> kDeleteFields = {
    field<&DeletePage::page, &read_u32_value>("page"),
};
// Both rows have the same type, so swapping them would still compile but would exchange the two
// elements of the array form.
constexpr std::array<FieldReader<MovePage>, 2> kMoveFields = {
    field<&MovePage::page, &read_u32_value>("page"),
    field<&MovePage::to, &read_u32_value>("to"),
};
constexpr std::array<FieldReader<InsertBlankPage>, 2> kInsertBlankFields = {
    field<&InsertBlankPage::at, &read_u32_value>("at"),
    field<&InsertBlankPage::like, &read_u32_value>("like"),
};
// The password may be absent from the object; in the array form its element must be there.
constexpr std::array<FieldReader<InsertPdfPages>, 3> kInsertPdfFields = {
    field<&InsertPdfPages::at, &read_u32_value>("at"),
    field<&InsertPdfPages::path, &read_path_value>("path"),
    field<&InsertPdfPages::password, &read_optional_value<&read_string_value>>(
        "password", FieldPresence::Optional),
};

// The first text is the tag matched in the input, spelled exactly as here; the second is the
// variant's name for messages.
constexpr std::array<TaggedVariant<PageTool>, 5> kPageToolVariants = {{
    {"rotate", "Rotate", &read_alternative<PageTool, RotatePage, kRotateFields>},
    {"delete", "Delete", &read_alternative<PageTool, DeletePage, kDeleteFields>},
    {"move", "Move", &read_alternative<PageTool, MovePage, kMoveFields>},
    {"insertBlank", "InsertBlank",
     &read_alternative<PageTool, InsertBlankPage, kInsertBlankFields>},
    {"insertPdf", "InsertPdf", &read_alternative<PageTool, InsertPdfPages, kInsertPdfFields>},
}};

}  // namespace

// Works on the caller's value and context, so a page tool can be read inside a larger value;
// read_page_tool takes a whole one.
ReadResult<PageTool> read_page_tool_value(JsonValue& value, ReadContext context) {
  return read_tagged_choice(value, "PageTool", kPageToolVariants, context);
}

ReadResult<PageTool> read_page_tool(JsonValue value) {
  return read_whole<&read_page_tool_value>(std::move(value));
}

}  // namespace app_core
