/*
 * Answers small queries on the calling thread from the AppCore, product constants and a font scan.
 * The scan is requested on each call to fonts and no index is kept here, so the caller bears its
 * cost.
 */
#include "core/inline_commands.hpp"

#include "core/product_facts.hpp"
#include "engine/engine_error.hpp"
#include "engine/engine_thread.hpp"
#include "fonts/font_list.hpp"

namespace app_core {

JsonValue app_info(const AppCore& core) {
  return JsonValue::Object{
      {"dataDir", pdf_engine::path_display_text(core.data_dir)},
      {"name", std::string(product_name)},
      {"site", std::string(PRODUCT_SITE)},
      {"supportEmail", std::string(SUPPORT_ADDRESS)},
      {"version", std::string(product_version)},
  };
}

std::optional<std::string> busy(const AppCore& core) {
  return pdf_engine::pending_change_reason(core.engine);
}

std::vector<JsonValue> fonts() {
  pdf_engine::FontIndex index = pdf_engine::scan_system_fonts();
  return pdf_engine::font_list(index);
}

}  // namespace app_core
