/*
 * Wraps command results as Json replies. Records pass through their writers, lists become arrays
 * in the order given, and ready-made values go in unchanged. Arguments are taken by value, so a
 * caller can move its result in or keep a copy.
 */
#include "records/reply.hpp"

namespace app_core {

// Building these values cannot fail (every key is a text, non-finite floats become null), so
// every converter answers Json.

Reply reply_optional_text(std::optional<std::string> text) {
  // An absent text becomes JSON null, which differs from an empty text, written as "".
  return Reply::json(text ? JsonValue(std::move(*text)) : JsonValue());
}

Reply reply_text_list(std::vector<std::string> texts) {
  JsonValue::Array elements;
  elements.reserve(texts.size());
  for (auto& text : texts) elements.emplace_back(std::move(text));
  return Reply::json(JsonValue(std::move(elements)));
}

Reply reply_doc_list(std::vector<DocSummary> docs) {
  JsonValue::Array elements;
  elements.reserve(docs.size());
  for (const auto& doc : docs) elements.push_back(write_doc_summary(doc));
  return Reply::json(JsonValue(std::move(elements)));
}

Reply reply_value_list(std::vector<JsonValue> values) {
  // The move iterators let the array take over the elements instead of copying whole JSON trees.
  return Reply::json(JsonValue(JsonValue::Array(std::make_move_iterator(values.begin()),
                                                std::make_move_iterator(values.end()))));
}

Reply reply_pick(PickResult result) { return Reply::json(write_pick_result(result)); }

Reply reply_doc(DocSummary doc) { return Reply::json(write_doc_summary(doc)); }

Reply reply_edit(EditReply reply) { return Reply::json(write_edit_reply(reply)); }

Reply reply_value(JsonValue value) { return Reply::json(std::move(value)); }

}  // namespace app_core
