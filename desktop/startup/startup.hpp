#pragma once
// The process itself: finds and makes the data folder, starts the log, assembles the shell,
// builds the compiled-in configuration on a thread with an 8 MiB stack, and runs the shell.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "config/app_context.hpp"

namespace desktop {

inline constexpr int kStartupStopExitCode = 101;
inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;
inline constexpr const char* kContextThreadName = "make-context";  // at most 15 bytes on Linux

// What run hands to the shell, in the order it was registered.
struct ShellAssembly {
  std::vector<std::string> facilities;  // "single-instance", "dialog", "opener", "setup", "invoke"
  std::filesystem::path data_dir;       // moved into the setup step
  std::vector<std::string> arguments;   // the process's command line, program first
};

// Every step that tests replace; the defaults are the real ones.
struct StartupSteps {
  std::function<std::filesystem::path()> data_folder;
  std::function<void(const std::filesystem::path&)> make_folder;
  std::function<void(const std::filesystem::path&)> init_logging;
  std::function<void()> log_starting;
  // Runs body on a new thread with the stack and name above and joins it; the system's error
  // text when the thread cannot be made.
  std::function<std::optional<std::string>(const std::function<void()>& body)> run_on_context_thread;
  std::function<AppContext(const AssetTable&)> build_context;
  // Runs the shell; the shell's error text when it cannot start.
  std::function<std::optional<std::string>(ShellAssembly, AppContext)> run_shell;
  const AssetTable* assets = nullptr;
};

// The steps with everything real except run_shell and assets, which the program sets.
StartupSteps default_startup_steps();

// The start-up sequence; returns the process's exit code (0, or 101 on the three stops, with
// their text on err).
int run(const StartupSteps& steps, std::vector<std::string> arguments, std::ostream& err);

// The real configuration thread: a joinable thread with an 8 MiB stack named "make-context".
std::optional<std::string> run_on_sized_thread(const std::function<void()>& body);

// "{} (os error {})" for a system error number.
std::string os_error_text(int error_number);

}  // namespace desktop
