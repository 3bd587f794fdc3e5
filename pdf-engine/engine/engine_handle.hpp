#pragma once
// The engine part of the shared application state: where the PDF library lives, the counters
// the busy report reads, and the job sender once the engine thread runs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/job_queue.hpp"
#include "records/expected.hpp"

namespace pdf_engine {

struct EngineOperations;

using SharedCounter = std::shared_ptr<std::atomic<uint64_t>>;

// Binds the PDF library file for the engine thread; fails with the binding's description.
using LibraryBinder =
    std::function<app_core::Expected<void, std::string>(const std::filesystem::path&)>;

struct EngineHandle {
  std::function<std::optional<std::filesystem::path>()> library_path;
  // How many open documents hold unsaved changes; only the engine thread changes it.
  SharedCounter unsaved = std::make_shared<std::atomic<uint64_t>>(0);
  // Document changes in progress: raised by the dispatcher, lowered by the change's job.
  SharedCounter changing = std::make_shared<std::atomic<uint64_t>>(0);
  // Empty until the engine thread has started; its lock also serialises the start.
  std::mutex jobs_lock;
  std::optional<JobSender> jobs;
  std::atomic<uint64_t> next_document_number{1};

  // How the engine thread binds the library (the process-wide binding unless a test says
  // otherwise) and the document operations its jobs call.
  LibraryBinder bind_library;
  std::shared_ptr<const EngineOperations> operations;
};

}  // namespace pdf_engine
