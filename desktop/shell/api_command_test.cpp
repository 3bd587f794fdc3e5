/*
 * Runs api_command against a recording dispatcher instead of the real one. One test sets a reply,
 * makes a call and compares both the answer and what the dispatcher received. The other sends
 * malformed bodies and checks the rejection and that the call count stays zero.
 */
#include "shell/api_command.hpp"

#include <gtest/gtest.h>

#include "records/json_write.hpp"

namespace {

using app_core::JsonValue;
using app_core::Reply;
using desktop::ShellAnswer;

// Stands in for the dispatcher. The returned function captures this object by pointer, so the
// recorder must outlive it and stay in place. The reply is read at call time, which lets a test
// change it between calls.
struct Recorder {
  int calls = 0;
  std::string cmd;
  std::string args;
  Reply reply = Reply::json(nullptr);
  desktop::DispatchFunction function() {
    return [this](std::string_view c, JsonValue a) {
      ++calls;
      cmd = std::string(c);
      args = app_core::write_json(a);
      return reply;
    };
  }
};

TEST(ApiCommand, RepliesBecomeBytesOrRejections) {
  Recorder recorder;
  recorder.reply = Reply::json(nullptr);
  auto answer = desktop::api_command(R"({"cmd":"busy","args":{}})", recorder.function());
  EXPECT_EQ(answer.kind, ShellAnswer::Kind::Bytes);
  EXPECT_EQ(answer.data, "null");  // the four bytes of null, never empty
  EXPECT_EQ(recorder.cmd, "busy");
  EXPECT_EQ(recorder.args, "{}");

  recorder.reply = Reply::json(JsonValue(JsonValue::Object{{"name", "Grüße/ü"}, {"a", 1.0}}));
  // A null "args" counts as present; only a missing key is refused.
  answer = desktop::api_command(R"({"cmd":"x","args":null})", recorder.function());
  EXPECT_EQ(answer.kind, ShellAnswer::Kind::Bytes);
  // The members went in as "name", "a" and come out as "a", "name"; 1.0 keeps its decimal, and the
  // umlauts stay unescaped.
  EXPECT_EQ(answer.data, "{\"a\":1.0,\"name\":\"Grüße/ü\"}");

  // Holds a zero byte, 0xff and a line break, which would show any handling of the data as text.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0xff, '\r', '\n'};
  recorder.reply = Reply::bytes(png);
  answer = desktop::api_command(R"({"cmd":"pdf_render","args":{"id":"pdf_1"}})", recorder.function());
  EXPECT_EQ(answer.kind, ShellAnswer::Kind::Bytes);
  EXPECT_EQ(answer.data, std::string(png.begin(), png.end()));
  EXPECT_EQ(recorder.args, R"({"id":"pdf_1"})");

  recorder.reply = Reply::error("That PDF is not open any more.");
  answer = desktop::api_command(R"({"cmd":"pdf_undo","args":{"id":"pdf_9"}})", recorder.function());
  EXPECT_EQ(answer.kind, ShellAnswer::Kind::Error);
  EXPECT_EQ(answer.data, "\"That PDF is not open any more.\"");  // the sentence, no prefix
}

TEST(ApiCommand, MalformedCallsNeverReachTheDispatcher) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"args":{}})", "\"invalid args `cmd` for command `api`: missing required key cmd\""},
      {R"({"cmd":7,"args":{}})", "\"invalid args `cmd` for command `api`: expected a text\""},
      {R"({"cmd":"app_info"})", "\"invalid args `args` for command `api`: missing required key args\""},
      {R"([1,2])", "\"invalid args for command `api`: expected an object\""},
  };
  for (const auto& [body, rejection] : cases) {
    // A new recorder for each case, so the count starts at zero.
    Recorder recorder;
    auto answer = desktop::api_command(body, recorder.function());
    EXPECT_EQ(answer.kind, ShellAnswer::Kind::Error) << body;
    EXPECT_EQ(answer.data, rejection) << body;
    EXPECT_EQ(recorder.calls, 0) << body;
  }
  Recorder recorder;
  auto answer = desktop::api_command("{not json", recorder.function());
  EXPECT_EQ(answer.kind, ShellAnswer::Kind::Error);
  // Only the start is compared, since the rest is the parser's own wording. The data begins with a
  // quote because the rejection is a JSON string.
  EXPECT_EQ(answer.data.rfind("\"invalid args for command `api`: ", 0), 0u) << answer.data;
  EXPECT_EQ(recorder.calls, 0);
}

}  // namespace
