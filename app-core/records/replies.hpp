#pragma once
// The records that go back to the interface: document summaries, edit replies, pick results.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_value.hpp"
#include "records/picked_text.hpp"

namespace app_core {

struct PageInfo {
  float width = 0;   // points
  float height = 0;  // points
  std::uint32_t version = 0;
  bool operator==(const PageInfo&) const = default;
};

// An open document as the interface sees it.
struct DocSummary {
  std::string id;    // "pdf_<n>"
  std::string name;  // file name of the path, empty when it has none
  std::string path;
  std::vector<PageInfo> pages;
  std::uint32_t edits = 0;
  bool can_undo = false;
  bool dirty = false;
  std::optional<std::string> saved_to;
  bool locked = false;
  bool fresh = false;
  // Only in the answer to opening, and only when opening had to leave part of the file out.
  std::optional<std::string> note;
  bool operator==(const DocSummary&) const = default;
};

// The answer to a change of a document.
struct EditReply {
  DocSummary doc;
  std::optional<std::string> note;
  bool operator==(const EditReply&) const = default;
};

// The answer to a pick: a block, or the reason there is none.
struct PickResult {
  std::optional<Block> block;
  std::optional<std::string> why;
  bool operator==(const PickResult&) const = default;
};

// Objects holding every key (none as null), except a summary's note, written only when it has one.
JsonValue write_page_info(const PageInfo& page);
JsonValue write_doc_summary(const DocSummary& doc);
JsonValue write_edit_reply(const EditReply& reply);
JsonValue write_pick_result(const PickResult& result);

}  // namespace app_core
