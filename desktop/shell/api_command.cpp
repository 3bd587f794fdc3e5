/*
 * Turns the JSON body of a call into one dispatcher call, and its reply into the answer for the
 * page. The body is checked step by step, and the first failure returns a rejection before the
 * dispatcher is called. JSON and binary replies both leave as bytes, errors as a JSON text.
 */
#include "shell/api_command.hpp"

#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace desktop {

// The sentence is written as a JSON string, so its quotes and special characters are escaped: busy
// becomes "busy" with the quotes included.
ShellAnswer ShellAnswer::rejection(std::string_view sentence) {
  std::string text;
  app_core::append_json_string(sentence, text);
  return {Kind::Error, std::move(text)};
}

namespace {
std::string invalid_args(std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `api`: " + std::string(reason);
}
}  // namespace

ShellAnswer answer_of_reply(const app_core::Reply& reply) {
  switch (reply.kind()) {
    case app_core::Reply::Kind::Json:
      return ShellAnswer::bytes(app_core::write_json(reply.json_value()));
    case app_core::Reply::Kind::Bytes: {
      const auto& bytes = reply.byte_data();
      // Copied by range rather than as a C string, so zero bytes inside an image survive.
      return ShellAnswer::bytes(std::string(bytes.begin(), bytes.end()));
    }
    case app_core::Reply::Kind::Error:
      break;
  }
  return ShellAnswer::rejection(reply.error_sentence());
}

ShellAnswer api_command(std::string_view body, const DispatchFunction& dispatch) {
  auto parsed = app_core::parse_json(body);
  if (!parsed) return ShellAnswer::rejection("invalid args for command `api`: " + parsed.error());
  app_core::JsonValue call = std::move(parsed.value());
  if (!call.is_object()) return ShellAnswer::rejection("invalid args for command `api`: expected an object");
  auto& members = call.as_object();
  auto cmd = members.find("cmd");
  if (cmd == members.end()) return ShellAnswer::rejection(invalid_args("cmd", "missing required key cmd"));
  if (!cmd->second.is_string()) return ShellAnswer::rejection(invalid_args("cmd", "expected a text"));
  auto args = members.find("args");
  if (args == members.end()) return ShellAnswer::rejection(invalid_args("args", "missing required key args"));
  const std::string name = cmd->second.as_string();
  // Moved to spare a copy of large arguments; the parsed call is not read again after this.
  app_core::JsonValue arguments = std::move(args->second);
  return answer_of_reply(dispatch(name, std::move(arguments)));
}

}  // namespace desktop
