#include "records/replies.hpp"

#include "records/geometry.hpp"

namespace app_core {
namespace {

JsonValue optional_text(const std::optional<std::string>& text) {
  return text ? JsonValue(*text) : JsonValue();
}

}  // namespace

JsonValue write_page_info(const PageInfo& page) {
  JsonValue::Object members;
  members.emplace("width", write_f32(page.width));
  members.emplace("height", write_f32(page.height));
  members.emplace("version", JsonValue(page.version));
  return JsonValue(std::move(members));
}

JsonValue write_doc_summary(const DocSummary& doc) {
  JsonValue::Array pages;
  pages.reserve(doc.pages.size());
  for (const auto& page : doc.pages) pages.push_back(write_page_info(page));
  JsonValue::Object members;
  members.emplace("id", JsonValue(doc.id));
  members.emplace("name", JsonValue(doc.name));
  members.emplace("path", JsonValue(doc.path));
  members.emplace("pages", JsonValue(std::move(pages)));
  members.emplace("edits", JsonValue(doc.edits));
  members.emplace("canUndo", JsonValue(doc.can_undo));
  members.emplace("dirty", JsonValue(doc.dirty));
  members.emplace("savedTo", optional_text(doc.saved_to));
  members.emplace("locked", JsonValue(doc.locked));
  members.emplace("fresh", JsonValue(doc.fresh));
  return JsonValue(std::move(members));
}

JsonValue write_edit_reply(const EditReply& reply) {
  JsonValue::Object members;
  members.emplace("doc", write_doc_summary(reply.doc));
  members.emplace("note", optional_text(reply.note));
  return JsonValue(std::move(members));
}

JsonValue write_pick_result(const PickResult& result) {
  JsonValue::Object members;
  members.emplace("block", result.block ? write_block(*result.block) : JsonValue());
  members.emplace("why", optional_text(result.why));
  return JsonValue(std::move(members));
}

}  // namespace app_core
