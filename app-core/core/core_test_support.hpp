#pragma once
// Shared pieces of the application core's tests: an AppCore whose engine runs fake document
// operations (no PDF library needed), temporary folders, and JSON helpers.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "operations/engine_operations.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace app_core::testing {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    static std::atomic<int> serial{0};
    path = fs::temp_directory_path() /
           ("folvane-core-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// What the fake operations saw, and hooks a test can set before the engine starts.
struct FakeEngine {
  std::mutex lock;
  std::vector<std::string> calls;
  // Runs inside every changing operation, on the engine thread.
  std::function<void()> during_change;
  // Runs inside the build of a PDF from pictures, with its work folder, on the engine thread.
  std::function<void(const fs::path& work)> during_build;
  // Pages of lines that read_page_lines answers.
  pdf_engine::PageLines page_lines;

  void record(std::string call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
};

// Operations that keep documents in the engine state without any PDF behind them. A path
// holding "bad" fails to open; an operation's id must be open.
pdf_engine::EngineOperations fake_operations(std::shared_ptr<FakeEngine> fake);

// An AppCore whose engine binds nothing and runs the fake operations.
std::shared_ptr<AppCore> fake_core(std::shared_ptr<FakeEngine> fake,
                                   fs::path library = FOLVANE_FAKE_PDFIUM);

JsonValue json(std::string_view text);
std::string json_text(const Reply& reply);
// The sentence of an Error reply, or a note that the reply was not one.
std::string error_of(const Reply& reply);
Reply call(AppCore& core, std::string_view cmd, std::string_view args_json);

}  // namespace app_core::testing
