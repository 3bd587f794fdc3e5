// The real program with the real interface under Xvfb: the interface shows the window, which has
// the configured size, minimum, title and icon; a second launch hands its PDF to the first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Waits (bounded, generously) until the file holds the text; the text's position or npos.
std::size_t wait_for_text(const fs::path& file, const std::string& text, pid_t program) {
  for (int i = 0; i < 1200; ++i) {
    const std::string content = read_file(file);
    if (auto at = content.find(text); at != std::string::npos) return at;
    if (waitpid(program, nullptr, WNOHANG) == program) return std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::string::npos;
}

class ProgramEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folvane-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy_file(FOLVANE_CORPUS_DIR "/001-trivial/minimal-document.pdf", root_ / "second.pdf");
  }
  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGTERM);
      waitpid(program_, nullptr, 0);
    }
    fs::remove_all(root_);
  }

  pid_t start(const std::vector<std::string>& arguments, bool with_trace) {
    const pid_t child = fork();
    if (child == 0) {
      setenv("APPDATA", root_.c_str(), 1);
      if (with_trace) setenv("FOLVANE_SHELL_TRACE", (root_ / "trace.txt").c_str(), 1);
      else unsetenv("FOLVANE_SHELL_TRACE");
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(FOLVANE_PROGRAM));
      for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(FOLVANE_PROGRAM, argv.data());
      _exit(127);
    }
    return child;
  }

  fs::path root_;
  pid_t program_ = -1;
};

TEST_F(ProgramEndToEnd, InterfaceShowsTheWindowAndASecondLaunchHandsItsPdfOver) {
  const fs::path trace = root_ / "trace.txt";
  program_ = start({}, true);
  ASSERT_NE(wait_for_text(trace, "window shown by the interface", program_), std::string::npos)
      << read_file(trace);
  // The page's app_info reached the real dispatcher.
  ASSERT_NE(wait_for_text(trace, "invoke api bytes {\"dataDir\":\"" + (root_ / "com.folvane.app").string(), program_),
            std::string::npos)
      << read_file(trace);
  // (Whether the 6-second fallback came first depends on the machine's speed: not asserted.)

  const std::string info = output_of("xwininfo -name Folvane 2>&1");
  EXPECT_NE(info.find("Width: 1320"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 880"), std::string::npos) << info;
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;
  const std::string hints = output_of("xprop -name Folvane WM_NORMAL_HINTS WM_NAME 2>&1");
  EXPECT_NE(hints.find("program specified minimum size: 900 by 600"), std::string::npos) << hints;
  EXPECT_NE(hints.find("WM_NAME(STRING) = \"Folvane\""), std::string::npos) << hints;

  // A second launch hands over and ends at once with success; the first tells its page.
  const pid_t second = start({(root_ / "second.pdf").string()}, false);
  int status = -1;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(wait_for_text(trace, "second-instance 2", program_), std::string::npos) << read_file(trace);
  EXPECT_NE(wait_for_text(trace, "event open-requested null", program_), std::string::npos) << read_file(trace);

  // Both launches wrote their starting line into the one log.
  const std::string log = read_file(root_ / "com.folvane.app" / "logs" / "app.log");
  std::size_t starts = 0;
  for (std::size_t at = log.find("Folvane 1.0.0 starting"); at != std::string::npos;
       at = log.find("Folvane 1.0.0 starting", at + 1)) {
    ++starts;
  }
  EXPECT_EQ(starts, 2u) << log;
}

TEST_F(ProgramEndToEnd, TheWindowCarriesTheProgramIconAtEverySize) {
  const fs::path trace = root_ / "trace.txt";
  program_ = start({}, true);
  ASSERT_NE(wait_for_text(trace, "window shown by the interface", program_), std::string::npos)
      << read_file(trace);
  // xprop draws each icon of the property under a line "Icon (W x H):"; unless told to read more,
  // it stops reading the property before the largest one.
  const std::string icons = output_of("xprop -len 100000000 -name Folvane _NET_WM_ICON 2>&1");
  std::vector<std::string> sizes;
  for (std::size_t at = icons.find("Icon ("); at != std::string::npos; at = icons.find("Icon (", at + 1)) {
    sizes.push_back(icons.substr(at + 6, icons.find(')', at) - at - 6));
  }
  EXPECT_EQ(sizes, (std::vector<std::string>{"16 x 16", "24 x 24", "32 x 32", "48 x 48", "64 x 64", "256 x 256"}))
      << icons.substr(0, 400);
}

TEST_F(ProgramEndToEnd, WithoutADisplayTheProgramStopsWithItsText) {
  const fs::path err = root_ / "stderr.txt";
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS APPDATA='" +
                              root_.string() + "' '" FOLVANE_PROGRAM "' 2>'" + err.string() + "'; echo $?";
  const std::string code = output_of(command);
  EXPECT_EQ(code, "101\n");
  EXPECT_NE(read_file(err).find("Folvane could not start: cannot open display"), std::string::npos) << read_file(err);
}

}  // namespace
