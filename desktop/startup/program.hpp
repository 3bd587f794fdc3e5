#pragma once
// The program's registrations with the shell: the setup step, the second-launch callback and
// the command handler of "api", around the shared application state.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_core.hpp"
#include "core/task_pool.hpp"
#include "shell/web_shell.hpp"
#include "startup/startup.hpp"

namespace desktop {

inline constexpr unsigned kShowWindowFallbackSeconds = 6;

// The shell's state store: the shared AppCore once setup has registered it.
struct ProgramState {
  std::filesystem::path data_dir;
  std::vector<std::string> arguments;         // the process's command line
  std::filesystem::path build_tree_library_dir;  // this build's own copy of the PDF library
  unsigned show_window_fallback_seconds = kShowWindowFallbackSeconds;
  std::mutex lock;
  std::shared_ptr<app_core::AppCore> core;    // set once by app_setup
  app_core::TaskPool api_workers{"api-call", 0};

  std::shared_ptr<app_core::AppCore> shared_core();
};

// Chooses the PDF library file, builds and registers AppCore, queues the command line's PDF
// paths and starts the delayed showing of the window.
void app_setup(WebShell& shell, ProgramState& state);

// A second launch: queue its PDF paths, tell the page "open-requested", raise the window.
void on_second_instance(WebShell& shell, ProgramState& state, const std::vector<std::string>& command_line,
                        const std::string& working_folder);

// Takes "api" calls (started on a worker, answered when the dispatcher replies); others not.
bool handle_invoke(ProgramState& state, std::string_view command, std::string body,
                   std::shared_ptr<InvokeResponder> responder);

// The shell as the program runs it: the window, the handlers above, the web view's data in
// the data folder's "webview" folder.
std::optional<std::string> run_program_shell(ShellAssembly assembly, AppContext context);

}  // namespace desktop
