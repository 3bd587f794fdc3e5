/*
 * Checks the rotation limit, the exact text of a log line and the setup of the whole log. The
 * first two run in the test process itself. Setup changes process-wide state, so log_and_check
 * runs in a child that reports through its exit code: 0 when the file's content and permissions
 * are as expected, 1 otherwise.
 */
#include "core/logging.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <regex>

#include "core/core_test_support.hpp"
#include "engine/log_target.hpp"

namespace app_core {
namespace {

using namespace app_core::testing;

// A file that cannot be opened reads as empty text, so a missing log shows up as a failed check.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Opening the stream empties an existing file, then resize_file stretches it to the size without
// the test writing megabytes of content.
void write_size(const fs::path& path, std::uintmax_t size) {
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, size);
}

TEST(LogRotation, OnlyAFileAboveTheLimitIsRotated) {
  TempDir dir;
  // A file of exactly the limit must stay, as rotation asks for a strictly larger one.
  write_size(dir.path / "app.log", log_rotation_limit);
  rotate_log_if_large(dir.path);
  EXPECT_TRUE(fs::exists(dir.path / "app.log"));
  EXPECT_FALSE(fs::exists(dir.path / "app.old.log"));

  // An older rotated file is in the way here; the size check at the end shows that its 10 bytes
  // were replaced.
  write_size(dir.path / "app.old.log", 10);
  write_size(dir.path / "app.log", log_rotation_limit + 1);
  rotate_log_if_large(dir.path);
  EXPECT_FALSE(fs::exists(dir.path / "app.log"));
  EXPECT_EQ(fs::file_size(dir.path / "app.old.log"), log_rotation_limit + 1);
}

TEST(LogLineFormatter, WritesTheExactLineFormat) {
  LogLineFormatter formatter;
  using namespace std::chrono;
  auto when = system_clock::time_point(seconds(1767323045) + microseconds(123456));  // 2026-01-02T03:04:05
  struct Case {
    spdlog::level::level_enum level;
    const char* line;
  };
  // INFO and WARN follow two spaces, one the separator and one the padding to five characters.
  const Case cases[] = {
      {spdlog::level::info, "2026-01-02T03:04:05.123456Z  INFO quillfold_lib: Folvane 1.0.0 starting\n"},
      {spdlog::level::warn, "2026-01-02T03:04:05.123456Z  WARN quillfold_lib: Folvane 1.0.0 starting\n"},
      {spdlog::level::debug, "2026-01-02T03:04:05.123456Z DEBUG quillfold_lib: Folvane 1.0.0 starting\n"},
      {spdlog::level::trace, "2026-01-02T03:04:05.123456Z TRACE quillfold_lib: Folvane 1.0.0 starting\n"},
      {spdlog::level::err, "2026-01-02T03:04:05.123456Z ERROR quillfold_lib: Folvane 1.0.0 starting\n"},
  };
  for (const Case& c : cases) {
    spdlog::details::log_msg msg(when, spdlog::source_loc{}, "quillfold_lib", c.level, "Folvane 1.0.0 starting");
    spdlog::memory_buf_t out;
    formatter.format(msg, out);
    EXPECT_EQ(std::string(out.data(), out.size()), c.line);
  }
}

// The log is set up once per process, so each case runs in a child process of its own.
class InitLogging : public ::testing::Test {
 protected:
  // In this style the child starts the test binary anew and runs the test again up to its
  // EXPECT_EXIT, instead of carrying on from a fork of a process that may have threads. Lines
  // before EXPECT_EXIT therefore run in the child too.
  void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

// Logs the same events under each filter and exits 0 when the file holds what it should.
void log_and_check(const fs::path& data_dir, const char* filter, bool debug_expected,
                   bool binding_info_expected) {
  // init_logging reads the variable, so it has to be set or cleared first. The change stays in the
  // child's environment and cannot reach another case.
  if (filter != nullptr) setenv("SPDLOG_LEVEL", filter, 1);
  else unsetenv("SPDLOG_LEVEL");
  init_logging(data_dir);
  pdf_engine::log_target("quillfold_lib")->info("Folvane {} starting", "1.0.0");
  pdf_engine::log_target("pdf_engine::editor")->debug("a debug event");
  pdf_engine::log_target("pdf_engine::pdfium")->info("binding information");
  pdf_engine::log_target("pdf_engine::pdfium")->warn("binding warning");
  std::string log = read_file(data_dir / "logs" / "app.log");
  std::regex first_line(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z  INFO quillfold_lib: Folvane 1\.0\.0 starting\n)");
  // The debug event and the binding's information must be present or absent as the caller says,
  // while the binding's warning must come through under each filter tried.
  bool ok = std::regex_search(log, first_line) &&
            (log.find("a debug event") != std::string::npos) == debug_expected &&
            (log.find("binding information") != std::string::npos) == binding_info_expected &&
            log.find(" WARN pdf_engine::pdfium: binding warning\n") != std::string::npos;
  // The mask keeps the nine permission bits: the owner may read and write, group and others get
  // nothing.
  struct stat facts;
  ok = ok && stat((data_dir / "logs" / "app.log").c_str(), &facts) == 0 && (facts.st_mode & 0777) == 0600;
  if (!ok) std::fprintf(stderr, "log was:\n%s", log.c_str());
  std::exit(ok ? 0 : 1);
}

// The "data" folder does not exist yet, so the log can be read back only if init_logging made both
// it and "logs".
TEST_F(InitLogging, DefaultFilterMakesTheFolderAndHoldsBackTheBinding) {
  TempDir dir;
  EXPECT_EXIT(log_and_check(dir.path / "data", nullptr, false, false), ::testing::ExitedWithCode(0), "");
}

// The binding's information is held back by default, so its presence shows that "debug" replaced
// the default filter and was not merged into it.
TEST_F(InitLogging, TheFilterVariableReplacesTheDefault) {
  TempDir dir;
  EXPECT_EXIT(log_and_check(dir.path, "debug", true, true), ::testing::ExitedWithCode(0), "");
}

// The expectations equal those of the unset variable.
TEST_F(InitLogging, AnUnusableFilterVariableFallsBackToTheDefault) {
  TempDir dir;
  EXPECT_EXIT(log_and_check(dir.path, "very-loud", false, false), ::testing::ExitedWithCode(0), "");
}

TEST_F(InitLogging, WithoutAUsableFileTheProgramRunsWithoutALog) {
  TempDir dir;
  std::ofstream(dir.path / "blocked") << "a file where the data folder should be";
  fs::create_directories(dir.path / "linked" / "logs");
  fs::create_symlink(dir.path / "elsewhere.log", dir.path / "linked" / "logs" / "app.log");
  // Two ways to have no usable file: the data folder's path is taken by a plain file, or app.log
  // is a link. The child exits with 1 if the link's target came into being, which would mean that
  // the open followed it.
  for (fs::path data_dir : {dir.path / "blocked", dir.path / "linked"}) {
    EXPECT_EXIT(
        {
          init_logging(data_dir);
          pdf_engine::log_target("quillfold_lib")->warn("nowhere to go");
          std::exit(fs::exists(dir.path / "elsewhere.log") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace app_core
