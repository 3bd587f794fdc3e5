// Runs the asset-table generator as the build does and checks what it refuses and embeds.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/test_files.hpp"

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the command could not be started, and is -1 too when it did not exit
// normally.
struct RunResult {
  int exit_code = -1;
  std::string output;
};

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// The arguments go to the shell as given, so callers quote the paths in them. Error output is
// merged into the same pipe, which lets tests search the messages.
RunResult run_generator(const std::string& arguments) {
  const std::string command = quoted(FOLVANE_NODE) + " " + quoted(FOLVANE_ASSET_GENERATOR) + " " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
  // The pipe was read to its end first; closing it earlier could stop a generator that is still
  // writing.
  const int status = pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives each test its own folder, named after the process and the test, so that tests running side
// by side do not share files.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("folvane-generator-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Generator, DuplicateNamesAreRefused) {
  const fs::path out = dir_ / "table.cpp";
  const fs::path testdata = FOLVANE_ASSET_TESTDATA;
  // Both folders hold about.html: the two files would share the name "/about.html".
  auto result = run_generator("--out " + quoted(out) + " --function t " + quoted(testdata / "site") + " " +
                              quoted(testdata / "other"));
  EXPECT_EQ(result.exit_code, 2) << result.output;
  EXPECT_NE(result.output.find("duplicate asset name /about.html"), std::string::npos) << result.output;
  // A refused run must not leave a table behind for the build to pick up.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Generator, MissingOrEmptyInterfaceEmbedsTheFallbackPage) {
  fs::create_directories(dir_ / "empty");
  for (const fs::path& root : {dir_ / "empty", dir_ / "missing"}) {
    const fs::path out = dir_ / "table.cpp";
    auto result = run_generator("--out " + quoted(out) + " --function t --fallback " +
                                quoted(FOLVANE_FALLBACK_PAGE) + " " + quoted(root));
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string source = desktop::testing::read_file(out);
    // The checks read the generated source: the page's entry must point at asset_0, and no second
    // data array may exist.
    EXPECT_NE(source.find("{\"/index.html\", {asset_0, "), std::string::npos);
    EXPECT_EQ(source.find("asset_1"), std::string::npos) << "only the fallback page";
  }
}

// The folder from SetUp is empty and no fallback is passed, so nothing can supply the page.
TEST_F(Generator, NoPageAndNoFallbackIsAnError) {
  auto result = run_generator("--out " + quoted(dir_ / "t.cpp") + " --function t " + quoted(dir_));
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.output.find("no /index.html"), std::string::npos) << result.output;
}

TEST_F(Generator, UnchangedTableIsNotRewritten) {
  const fs::path out = dir_ / "table.cpp";
  const std::string args = "--out " + quoted(out) + " --function t " + quoted(fs::path(FOLVANE_ASSET_TESTDATA) / "site");
  ASSERT_EQ(run_generator(args).exit_code, 0);
  const auto first = fs::last_write_time(out);
  // The time is moved back an hour so that a rewrite would show, even if both runs fell within one
  // tick of the file clock.
  fs::last_write_time(out, first - std::chrono::hours(1));
  ASSERT_EQ(run_generator(args).exit_code, 0);
  EXPECT_EQ(fs::last_write_time(out), first - std::chrono::hours(1));
}

}  // namespace
