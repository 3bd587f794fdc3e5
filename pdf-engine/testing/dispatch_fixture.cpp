#include "testing/dispatch_fixture.hpp"

#include <dlfcn.h>

#include "core/dispatcher.hpp"
#include "pdfium_interface.h"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace pdf_engine::testing {

app_core::Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  auto parsed = app_core::parse_json(args);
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

bool library_complete() {
  void* library = dlopen(FOLVANE_PDFIUM_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  bool complete = true;
#define FOLVANE_CHECK_EXPORT(ret, name, params) complete = complete && dlsym(library, #name) != nullptr;
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_CHECK_EXPORT)
#undef FOLVANE_CHECK_EXPORT
  dlclose(library);
  return complete;
}

}  // namespace pdf_engine::testing
