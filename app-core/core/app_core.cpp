#include "core/app_core.hpp"

#include "core/product_facts.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"

namespace app_core {

std::shared_ptr<AppCore> new_app_core(std::filesystem::path engine_library,
                                      std::filesystem::path data_dir) {
  auto core = std::make_shared<AppCore>();
  core->engine_library = std::move(engine_library);
  core->data_dir = std::move(data_dir);
  core->engine.library_path = [library = core->engine_library] {
    return std::optional<std::filesystem::path>(library);
  };
  core->engine.bind_library = pdf_engine::bind_pdfium;
  core->engine.operations =
      std::make_shared<const pdf_engine::EngineOperations>(pdf_engine::default_engine_operations());
  core->client = make_product_http_client();
  core->update_site = std::string(PRODUCT_SITE);
  return core;
}

}  // namespace app_core
