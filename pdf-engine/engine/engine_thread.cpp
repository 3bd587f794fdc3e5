/*
 * Starts the engine thread on demand and runs its job loop. start_engine launches the thread, then
 * waits on a promise until the library is bound or has failed, and stores the queue's sender only
 * on success, so a failed start can be tried again. The thread keeps the open documents in a local
 * EngineState, runs one job at a time against it and publishes the unsaved count after each. Other
 * threads learn about that work through the shared counters, which pending_change_reason reads.
 */
#include "engine/engine_thread.hpp"

#include <pthread.h>
#include <sys/stat.h>

#include <exception>
#include <system_error>
#include <thread>

#include "engine/engine_state.hpp"
#include "engine/log_target.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/undo_folders.hpp"

namespace pdf_engine {

namespace {

// stat follows links, so a link to a regular file passes, while a folder or a broken link does
// not.
bool names_regular_file(const std::filesystem::path& path) {
  struct stat facts;
  return stat(path.c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

// The file itself, links and ".." resolved: which of several builds' copies runs.
void log_loaded_library(const std::filesystem::path& library) {
  std::error_code error;
  std::filesystem::path file = std::filesystem::canonical(library, error);
  log_target("pdf_engine::engine")->info("PDF library loaded: {}", (error ? library : file).string());
}

}  // namespace

EngineResult<JobSender> start_engine(EngineHandle& handle) {
  std::lock_guard<std::mutex> hold(handle.jobs_lock);
  if (handle.jobs) return JobSender(*handle.jobs);

  std::optional<std::filesystem::path> library =
      handle.library_path ? handle.library_path() : std::nullopt;
  if (!library || !names_regular_file(*library)) {
    return engine_failure("The PDF engine is not installed yet.");
  }

  auto [sender, receiver] = make_job_queue();
  std::promise<std::optional<std::string>> report;
  std::future<std::optional<std::string>> reported = report.get_future();
  // An empty bind_library means the process-wide binding.
  LibraryBinder binder = handle.bind_library ? handle.bind_library : LibraryBinder(bind_pdfium);
  try {
    std::thread engine(engine_thread_main, std::move(report), std::move(receiver), *library,
                       handle.unsaved, std::move(binder), handle.operations);
    // Nothing joins the thread, so it gets its own copies of the shared pointers and no reference
    // to the handle, which may be gone first.
    engine.detach();
  } catch (const std::system_error& failure) {
    return engine_failure("Could not start the PDF engine's thread",
                          system_error(failure.code().value()));
  }

  std::optional<std::string> failure;
  try {
    // Blocks with the jobs lock held, so other callers wait for this start. It throws if the
    // thread drops the promise without reporting.
    failure = reported.get();
  } catch (const std::future_error&) {
    return engine_failure("The PDF engine did not start.");
  }
  if (failure) return engine_failure(std::move(*failure));
  handle.jobs.emplace(std::move(sender));
  return JobSender(*handle.jobs);
}

void engine_thread_main(std::promise<std::optional<std::string>> report, JobReceiver jobs,
                        std::filesystem::path library, SharedCounter unsaved,
                        LibraryBinder bind_library,
                        std::shared_ptr<const EngineOperations> operations) {
  pthread_setname_np(pthread_self(), "pdf-engine");

  auto bound = bind_library(library);
  if (!bound) {
    report.set_value("The PDF engine did not start: " + bound.error());
    return;
  }
  // Lets start_engine return before the sweep; jobs sent meanwhile are not taken until the loop
  // below.
  report.set_value(std::nullopt);
  log_loaded_library(library);
  sweep_undo_folders(undo_folder_path());

  EngineState state;
  state.library = pdfium_bound() ? &pdfium() : nullptr;
  state.operations = std::move(operations);
  while (std::optional<EngineJob> job = jobs.next()) {
    try {
      job->run(state);
    } catch (const std::exception& fault) {
      // A fault in one job must not take every open document down with the thread.
      log_target("pdf_engine::editor")->warn("A PDF engine job failed: {}", fault.what());
    } catch (...) {
      log_target("pdf_engine::editor")->warn("A PDF engine job failed.");
    }
    // Destroys the job and what it captured before the recount. Both steps also follow a job that
    // threw, so documents it had already marked are counted.
    job.reset();
    unsaved->store(count_unsaved_documents(state));
  }
}

std::optional<std::string> pending_change_reason(const EngineHandle& handle) {
  // `changing` first: a change ends by storing `unsaved` before lowering `changing`, so this
  // order never misses both.
  uint64_t changing = handle.changing->load();
  // Read the other way round, unsaved could be seen as 0, the change could then store 1 and lower
  // changing to 0, and the two reads together would report nothing.
  uint64_t unsaved = handle.unsaved->load();
  if (unsaved == 1) return std::string("a PDF has changes that are not saved yet");
  if (unsaved > 1) return std::to_string(unsaved) + " PDFs have changes that are not saved yet";
  if (changing != 0) return std::string("a change is being made to a PDF");
  return std::nullopt;
}

}  // namespace pdf_engine
