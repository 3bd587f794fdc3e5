#include "records/json_parse.hpp"

#include <nlohmann/json.hpp>

#include "records/lossy_text.hpp"

#include <utility>
#include <vector>

namespace app_core {
namespace {

// Builds our value model from nlohmann's parse events, so number kinds and key order are ours.
class ValueBuilder {
 public:
  using json = nlohmann::json;

  bool null() { return put(JsonValue()); }
  bool boolean(bool flag) { return put(JsonValue(flag)); }
  bool number_integer(json::number_integer_t number) {
    // Non-negative integers arrive as unsigned, so a signed zero was written "-0": floating.
    if (number == 0) return put(JsonValue(-0.0));
    return put(JsonValue::signed_integer(number));
  }
  bool number_unsigned(json::number_unsigned_t number) { return put(JsonValue(number)); }
  bool number_float(json::number_float_t number, const std::string&) {
    return put(JsonValue(static_cast<double>(number)));
  }
  bool string(std::string& text) { return put(JsonValue(std::move(text))); }
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(JsonValue(JsonValue::Object{})); }
  bool key(std::string& key) {
    stack_.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(JsonValue(JsonValue::Array{})); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    std::string message = error.what();
    // Drop nlohmann's "[json.exception.parse_error.101] " tag; the rest is a readable sentence.
    if (!message.empty() && message.front() == '[') {
      if (auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    }
    // The message quotes the bytes it stopped at, which need not be UTF-8.
    return fail(lossy_utf8(message));
  }

  bool failed() const { return !error_.empty(); }
  std::string take_error() { return std::move(error_); }
  JsonValue take_root() { return std::move(root_); }

 private:
  struct Frame {
    JsonValue container;
    std::string key;
  };

  bool put(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    Frame& top = stack_.back();
    if (top.container.is_array()) {
      top.container.as_array().push_back(std::move(value));
    } else {
      // A repeated key keeps the value that comes last.
      top.container.as_object().insert_or_assign(std::move(top.key), std::move(value));
      top.key.clear();
    }
    return true;
  }

  bool open(JsonValue container) {
    if (stack_.size() >= kJsonMaxDepth) {
      return fail("the JSON text nests arrays and objects more than " +
                  std::to_string(kJsonMaxDepth) + " deep");
    }
    stack_.push_back(Frame{std::move(container), {}});
    return true;
  }

  bool close() {
    JsonValue done = std::move(stack_.back().container);
    stack_.pop_back();
    return put(std::move(done));
  }

  bool fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  std::vector<Frame> stack_;
  JsonValue root_;
  std::string error_;
};

}  // namespace

Expected<JsonValue, std::string> parse_json(std::string_view text) {
  ValueBuilder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                   nlohmann::json::input_format_t::json, /*strict=*/true);
  } catch (const std::exception& error) {
    // Only allocation failures should get here; report rather than crash.
    return unexpected(std::string(error.what()));
  }
  if (!ok || builder.failed()) {
    std::string message = builder.take_error();
    if (message.empty()) message = "the text is not JSON";
    return unexpected(std::move(message));
  }
  return builder.take_root();
}

}  // namespace app_core
