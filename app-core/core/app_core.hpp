#pragma once
// The shared application state: built once at setup, then shared by every command, the
// second-launch callback and the engine start.

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/http_client.hpp"
#include "engine/engine_handle.hpp"

namespace app_core {

// Paths waiting for the interface to open them, oldest first, no two equal.
struct OpenRequestQueue {
  std::mutex lock;
  std::vector<std::filesystem::path> paths;
};

struct AppCore {
  std::filesystem::path engine_library;
  std::filesystem::path data_dir;
  pdf_engine::EngineHandle engine;
  HttpClient client;
  OpenRequestQueue open_requests;
  // Where the update check looks for "latest.json": the product site.
  std::string update_site;
};

// The state for the chosen PDF library file and data folder; never fails.
std::shared_ptr<AppCore> new_app_core(std::filesystem::path engine_library,
                                      std::filesystem::path data_dir);

}  // namespace app_core
