#pragma once
// The "pdf-engine" thread: started by the first document command, it binds the PDF library,
// owns every open document and runs queued jobs strictly one after another, first come first.

#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "engine/engine_error.hpp"
#include "engine/engine_handle.hpp"
#include "engine/job_queue.hpp"

namespace pdf_engine {

// A sender of the engine's job queue, starting the engine first when none is stored. Runs
// entirely under the handle's jobs lock, so concurrent callers start at most one engine.
EngineResult<JobSender> start_engine(EngineHandle& handle);

// The thread's body. Reports nothing on success, the failure sentence otherwise.
void engine_thread_main(std::promise<std::optional<std::string>> report, JobReceiver jobs,
                        std::filesystem::path library, SharedCounter unsaved,
                        LibraryBinder bind_library,
                        std::shared_ptr<const EngineOperations> operations);

// Why quitting now would lose work, or nothing.
std::optional<std::string> pending_change_reason(const EngineHandle& handle);

}  // namespace pdf_engine
