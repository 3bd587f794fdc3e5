#pragma once
// One operation on a document's pages. Page positions count from 0, in the order before the
// change; the readers check no values.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "records/json_value.hpp"
#include "records/read_rules.hpp"

namespace app_core {

// Adds quarter turns (positive clockwise) to the page's rotation.
struct RotatePage {
  std::uint32_t page = 0;
  std::int32_t quarters = 0;
  bool operator==(const RotatePage&) const = default;
};
struct DeletePage {
  std::uint32_t page = 0;
  bool operator==(const DeletePage&) const = default;
};
// `to` is the position the page has after the move.
struct MovePage {
  std::uint32_t page = 0;
  std::uint32_t to = 0;
  bool operator==(const MovePage&) const = default;
};
// A blank page at `at`, sized like page `like`.
struct InsertBlankPage {
  std::uint32_t at = 0;
  std::uint32_t like = 0;
  bool operator==(const InsertBlankPage&) const = default;
};
// All pages of another PDF, the first at `at`.
struct InsertPdfPages {
  std::uint32_t at = 0;
  std::string path;
  std::optional<std::string> password;
  bool operator==(const InsertPdfPages&) const = default;
};
using PageTool = std::variant<RotatePage, DeletePage, MovePage, InsertBlankPage, InsertPdfPages>;

ReadResult<PageTool> read_page_tool(JsonValue value);
ReadResult<PageTool> read_page_tool_value(JsonValue& value, ReadContext context);

}  // namespace app_core
