/*
 * Runs the start-up sequence with single steps replaced and checks its exit code, its error text
 * and whether the shell was reached. The fixture begins with the real steps, moves the data folder
 * under a temporary root and puts a recorder in place of the shell, so no window is needed. Each
 * test then swaps the step it wants to fail or observe before calling run().
 */
#include "startup/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace desktop {
const AssetTable& fixture_asset_table();
}

namespace {

namespace fs = std::filesystem;

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name joins the process id, so neither tests run in parallel processes nor those
    // in one process share a folder.
    root_ = fs::temp_directory_path() / ("folvane-startup-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    steps_ = desktop::default_startup_steps();
    steps_.assets = &desktop::fixture_asset_table();
    steps_.data_folder = [this] { return root_ / "com.folvane.app"; };
    // Keeps what run() handed over and returns an empty optional, which run() takes as a shell
    // that ended normally. shell_ran_ staying false shows that the sequence stopped earlier.
    steps_.run_shell = [this](desktop::ShellAssembly assembly, desktop::AppContext context) {
      shell_ran_ = true;
      assembly_ = std::move(assembly);
      window_label_ = context.window.label;
      return std::optional<std::string>();
    };
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
  desktop::StartupSteps steps_;
  bool shell_ran_ = false;
  desktop::ShellAssembly assembly_;
  std::string window_label_;
};

TEST_F(Startup, NormalRunEndsWithZeroAndRegistersInOrder) {
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane", "a.pdf"}, err), 0);
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(shell_ran_);
  EXPECT_EQ(window_label_, "main");
  EXPECT_EQ(assembly_.facilities,
            (std::vector<std::string>{"single-instance", "dialog", "opener", "setup", "invoke"}));
  EXPECT_EQ(assembly_.data_dir, root_ / "com.folvane.app");
  EXPECT_EQ(assembly_.arguments, (std::vector<std::string>{"folvane", "a.pdf"}));
  // The real data folder and log: created, with the first line.
  const std::string log = read(root_ / "com.folvane.app" / "logs" / "app.log");
  EXPECT_NE(log.find("  INFO quillfold_lib: Folvane 1.0.0 starting\n"), std::string::npos) << log;
}

TEST_F(Startup, AFileInPlaceOfTheDataFolderOnlyCostsTheLog) {
  // The temporary stream closes at the end of this statement, so the file is on disk before run()
  // tries to make a folder of the same name.
  std::ofstream(root_ / "com.folvane.app") << "not a folder";
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane"}, err), 0);
  EXPECT_TRUE(shell_ran_);
  EXPECT_TRUE(fs::is_regular_file(root_ / "com.folvane.app"));
}

TEST_F(Startup, ThreadThatCannotBeMadeStopsWith101) {
  // Returns an error without calling body, so no context is built and the message must come from
  // the thread step alone.
  steps_.run_on_context_thread = [](const std::function<void()>&) {
    return std::optional<std::string>(desktop::os_error_text(EAGAIN));
  };
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane"}, err), 101);
  EXPECT_EQ(err.str(), "unable to create thread with 8MiB stack: Resource temporarily unavailable (os error 11)\n");
  EXPECT_FALSE(shell_ran_);
}

TEST_F(Startup, ContextThatFailsStopsWith101) {
  steps_.build_context = [](const desktop::AssetTable&) -> desktop::AppContext {
    // Thrown on the context thread. run() catches it there and carries only its text back, which
    // is why it appears in err and does not end the test program.
    throw std::runtime_error("out of memory");
  };
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane"}, err), 101);
  EXPECT_EQ(err.str(),
            "thread 'make-context' stopped: out of memory\n"
            "the generated context failed during its creation\n");
  EXPECT_FALSE(shell_ran_);
}

TEST_F(Startup, ShellThatCannotStartStopsWith101) {
  steps_.run_shell = [](desktop::ShellAssembly, desktop::AppContext) {
    // The configuration was built by now, so the output holds the shell's line and nothing about
    // the thread.
    return std::optional<std::string>("cannot open display :99");
  };
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane"}, err), 101);
  EXPECT_EQ(err.str(), "Folvane could not start: cannot open display :99\n");
}

TEST_F(Startup, ContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
  std::string name;
  std::size_t stack = 0;
  bool other_thread = false;
  const pthread_t main_thread = pthread_self();
  // Wraps the real build to look at the thread it runs on. The locals can be captured by reference
  // because the thread is joined before run() returns.
  steps_.build_context = [&](const desktop::AssetTable& assets) {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    other_thread = !pthread_equal(pthread_self(), main_thread);
    return desktop::build_context(assets);
  };
  std::ostringstream err;
  EXPECT_EQ(desktop::run(steps_, {"folvane"}, err), 0);
  EXPECT_TRUE(other_thread);
  EXPECT_EQ(name, "make-context");
  // At least, not exactly: the system may give a thread more stack than was asked for.
  EXPECT_GE(stack, 8u * 1024u * 1024u);
}

}  // namespace
