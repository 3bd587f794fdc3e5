/*
 * Lets a test send a command as JSON text and compare the answer as a plain string.
 */
#include "testing/dispatch_fixture.hpp"

#include "core/dispatcher.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace pdf_engine::testing {

app_core::Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  auto parsed = app_core::parse_json(args);
  // Arguments that do not parse raise no error here: the command is still dispatched, with a
  // default-constructed JsonValue in their place.
  return app_core::dispatch_command(core, cmd, parsed ? std::move(*parsed) : app_core::JsonValue());
}

std::string reply_text(const app_core::Reply& reply) {
  if (reply.is_json()) return app_core::write_json(reply.json_value());
  if (reply.is_error()) return "error: " + reply.error_sentence();
  return "bytes";
}

std::string json_path(const std::filesystem::path& path) {
  return app_core::write_json(app_core::JsonValue(path.string()));
}

}  // namespace pdf_engine::testing
