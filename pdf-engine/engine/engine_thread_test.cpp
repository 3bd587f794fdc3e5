#include "engine/engine_thread.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

// Loads and resolves like the real binding, without claiming the process-wide cell.
app_core::Expected<void, std::string> load_only(const fs::path& library) {
  // Only success or the failure text is passed on. Unless something else has bound the library in
  // this process, state.library stays null, so jobs here work on the document map alone.
  auto loaded = load_pdfium(library);
  if (!loaded) return app_core::unexpected(std::move(loaded).error());
  return {};
}

// Linux lists each thread of the process as a folder here, with the thread's name in "comm". A
// thread that ends before its file is opened leaves name empty and is not counted.
int engine_threads_running() {
  int count = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name == "pdf-engine") ++count;
  }
  return count;
}

// The process id keeps parallel test runs apart and the serial keeps folders within one run apart.
// The destructor clears up even when a failed ASSERT leaves the test early.
struct TempDir {
  fs::path path;
  TempDir() {
    static std::atomic<int> serial{0};
    path = fs::temp_directory_path() /
           ("folvane-engine-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

void point_at(EngineHandle& handle, fs::path library) {
  // Captures the path by value because the handle keeps this function after point_at returns.
  handle.library_path = [library] { return std::optional<fs::path>(library); };
  handle.bind_library = load_only;
}

// Runs one job on the engine and waits for it.
template <class Body>
void run_on_engine(const JobSender& sender, Body body) {
  // The job may hold body by reference because get() below keeps this frame alive until the job
  // has replied. If body throws, the promise is destroyed with the job and get() throws instead of
  // waiting forever.
  std::promise<void> done;
  auto finished = done.get_future();
  ASSERT_TRUE(sender.send(EngineJob([&body, d = std::move(done)](EngineState& state) mutable {
    body(state);
    d.set_value();
  })));
  finished.get();
}

TEST(StartEngine, NotInstalledUntilTheLibraryFileIsThere) {
  TempDir dir;
  EngineHandle handle;
  fs::path library = dir.path / "libpdfium.so";
  point_at(handle, library);

  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The cases run in order on one path, each starting from what the last one left: nothing, then a
  // folder, then a link in the folder's place.
  const Case cases[] = {
      {"missing", [] {}},
      {"a folder", [&] { fs::create_directory(library); }},
      {"a broken link", [&] {
         fs::remove(library);
         fs::create_symlink(dir.path / "nowhere.so", library);
       }},
  };
  for (const Case& c : cases) {
    c.arrange();
    auto started = start_engine(handle);
    ASSERT_FALSE(started) << c.what;
    EXPECT_EQ(error_text(started.error()), "The PDF engine is not installed yet.") << c.what;
    // No sender is stored after a failure, which is what lets the same handle start successfully
    // further down.
    EXPECT_FALSE(handle.jobs.has_value());
  }
  // With no library_path function set, start_engine treats the path as absent.
  EngineHandle no_path;
  EXPECT_EQ(error_text(start_engine(no_path).error()), "The PDF engine is not installed yet.");

  // Removes the link itself, so the copy can take its place as a regular file.
  fs::remove(library);
  fs::copy_file(FOLVANE_FAKE_PDFIUM, library);
  auto started = start_engine(handle);
  ASSERT_TRUE(started) << error_text(started.error());
  EXPECT_TRUE(handle.jobs.has_value());
}

TEST(StartEngine, ALibraryThatCannotBeBoundReportsWhy) {
  TempDir dir;
  fs::path text_file = dir.path / "libpdfium.so";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. Being a regular file, it passes the "installed" check and fails only in the binder.
  std::ofstream(text_file) << "not a library";
  struct Case {
    fs::path library;
    std::string prefix;
  };
  const Case cases[] = {
      {text_file, "The PDF engine did not start: the library could not be loaded ("},
      {FOLVANE_FAKE_PDFIUM_LACKING,
       "The PDF engine did not start: the library lacks the function FPDFText_GetUnicode"},
  };
  for (const Case& c : cases) {
    EngineHandle handle;
    point_at(handle, c.library);
    auto started = start_engine(handle);
    ASSERT_FALSE(started);
    // rfind from position 0 returns 0 only when the text begins with the prefix; what follows it
    // comes from the loader and may vary.
    EXPECT_EQ(error_text(started.error()).rfind(c.prefix, 0), 0u) << error_text(started.error());
    EXPECT_FALSE(handle.jobs.has_value());
  }
}

TEST(StartEngine, ConcurrentFirstCommandsStartExactlyOneThread) {
  // Detached engines from other tests may already be counted, so the check below is made against
  // this baseline.
  int before = engine_threads_running();
  {
    EngineHandle handle;
    point_at(handle, FOLVANE_FAKE_PDFIUM);
    std::vector<std::thread> callers;
    std::atomic<int> started{0};
    for (int i = 0; i < 8; ++i) {
      callers.emplace_back([&] {
        if (start_engine(handle)) ++started;
      });
    }
    for (auto& caller : callers) caller.join();
    // One caller starts the engine; the other seven wait for the lock and get a copy of the stored
    // sender, so all eight succeed.
    EXPECT_EQ(started.load(), 8);
    // The thread names itself first thing; a job that has run proves it is up.
    run_on_engine(*handle.jobs, [](EngineState&) {});
    EXPECT_EQ(engine_threads_running(), before + 1);
  }
}

TEST(EngineLoop, RecountsUnsavedDocumentsAfterEveryJob) {
  EngineHandle handle;
  point_at(handle, FOLVANE_FAKE_PDFIUM);
  auto sender = start_engine(handle);
  ASSERT_TRUE(sender);
  run_on_engine(*sender, [](EngineState& state) {
    // operator[] creates the document, so flags of 1, 1 and 0 give the count of 2 expected below.
    state.documents["pdf_1"].dirty = 1;
    state.documents["pdf_2"].dirty = 1;
    state.documents["pdf_3"].dirty = 0;
  });
  // The loop stores the count after the job's reply, so read it behind the next job.
  run_on_engine(*sender, [](EngineState&) {});
  EXPECT_EQ(handle.unsaved->load(), 2u);
  // Erasing a dirty document lowers the count as well, leaving only pdf_2.
  run_on_engine(*sender, [](EngineState& state) { state.documents.erase("pdf_1"); });
  run_on_engine(*sender, [](EngineState&) {});
  EXPECT_EQ(handle.unsaved->load(), 1u);
}

TEST(EngineLoop, AFaultingJobLeavesTheEngineAndItsDocumentsRunning) {
  EngineHandle handle;
  point_at(handle, FOLVANE_FAKE_PDFIUM);
  auto sender = start_engine(handle);
  ASSERT_TRUE(sender);
  run_on_engine(*sender, [](EngineState& state) { state.documents["pdf_1"].id = "pdf_1"; });
  // Sent directly, because a job that throws never replies and run_on_engine would fail waiting
  // for it.
  ASSERT_TRUE(sender->send(EngineJob([](EngineState&) { throw std::runtime_error("boom"); })));
  bool still_open = false;
  // Jobs run in the order sent, so a reply to this one shows that the loop outlived the throw.
  run_on_engine(*sender, [&](EngineState& state) { still_open = document_by_id(state, "pdf_1").has_value(); });
  EXPECT_TRUE(still_open);
}

TEST(DocumentById, FindsOpenDocumentsByExactId) {
  EngineState state;
  state.documents["pdf_1"].id = "pdf_1";
  EXPECT_TRUE(document_by_id(state, "pdf_1"));
  // Near misses: another number, other letter case, a trailing space and an empty id.
  for (const char* id : {"pdf_2", "PDF_1", "pdf_1 ", ""}) {
    auto found = document_by_id(state, id);
    ASSERT_FALSE(found) << id;
    EXPECT_EQ(error_text(found.error()), "That PDF is not open any more.");
  }
}

TEST(PendingChangeReason, UnsavedDocumentsWinOverChangesInProgress) {
  struct Case {
    uint64_t unsaved;
    uint64_t changing;
    std::optional<std::string> reason;
  };
  // The 1/1 and 2/1 rows hold both kinds of work and expect the unsaved sentence; the 0/5 row
  // shows that changes in progress are not counted out.
  const Case cases[] = {
      {0, 0, std::nullopt},
      {1, 0, "a PDF has changes that are not saved yet"},
      {1, 1, "a PDF has changes that are not saved yet"},
      {2, 1, "2 PDFs have changes that are not saved yet"},
      {3, 0, "3 PDFs have changes that are not saved yet"},
      {0, 1, "a change is being made to a PDF"},
      {0, 5, "a change is being made to a PDF"},
  };
  for (const Case& c : cases) {
    EngineHandle handle;
    handle.unsaved->store(c.unsaved);
    handle.changing->store(c.changing);
    EXPECT_EQ(pending_change_reason(handle), c.reason) << c.unsaved << "/" << c.changing;
  }
}

}  // namespace
}  // namespace pdf_engine
