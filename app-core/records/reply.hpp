#pragma once
// The dispatcher's answer to one api call, and the converters that make it from results.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/json_value.hpp"
#include "records/replies.hpp"

namespace app_core {

class Reply {
 public:
  enum class Kind { Json, Bytes, Error };
  struct Json {
    JsonValue value;
  };
  struct Bytes {
    std::vector<std::uint8_t> bytes;  // PNG pictures
  };
  struct Error {
    std::string sentence;  // shown to the user unchanged
  };

  Reply(Json json) : kind_(Kind::Json), json_(std::move(json.value)) {}
  Reply(Bytes bytes) : kind_(Kind::Bytes), bytes_(std::move(bytes.bytes)) {}
  Reply(Error error) : kind_(Kind::Error), error_(std::move(error.sentence)) {}

  static Reply json(JsonValue value) { return Reply(Json{std::move(value)}); }
  static Reply bytes(std::vector<std::uint8_t> bytes) { return Reply(Bytes{std::move(bytes)}); }
  static Reply error(std::string sentence) { return Reply(Error{std::move(sentence)}); }

  Kind kind() const { return kind_; }
  bool is_json() const { return kind_ == Kind::Json; }
  bool is_bytes() const { return kind_ == Kind::Bytes; }
  bool is_error() const { return kind_ == Kind::Error; }

  // Each accessor belongs to its kind; the others hold nothing.
  const JsonValue& json_value() const { return json_; }
  JsonValue& json_value() { return json_; }
  const std::vector<std::uint8_t>& byte_data() const { return bytes_; }
  std::vector<std::uint8_t>& byte_data() { return bytes_; }
  const std::string& error_sentence() const { return error_; }

 private:
  // Plain members rather than a variant: GCC 12 warns falsely about moving nested variants.
  Kind kind_;
  JsonValue json_;
  std::vector<std::uint8_t> bytes_;
  std::string error_;
};

// One converter per kind of command result; each consumes its result.
Reply reply_optional_text(std::optional<std::string> text);     // busy
Reply reply_text_list(std::vector<std::string> texts);          // open_requests
Reply reply_doc_list(std::vector<DocSummary> docs);             // pdf_docs
Reply reply_value_list(std::vector<JsonValue> values);          // fonts
Reply reply_pick(PickResult result);                            // pdf_pick
Reply reply_doc(DocSummary doc);                                // pdf_open, pdf_undo, pdf_from_pictures
Reply reply_edit(EditReply reply);                              // the five changing commands but undo
Reply reply_value(JsonValue value);                             // app_info, update_check, pdf_save, exports

}  // namespace app_core
