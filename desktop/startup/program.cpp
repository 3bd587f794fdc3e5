/*
 * Connects the shell's three callbacks to one shared ProgramState and runs the shell with them.
 * Setup builds the core and stores it in the state under a lock; second launches and "api" calls
 * later fetch it through shared_core. Commands run on the state's worker pool, so the core pointer
 * is read and written from different threads.
 */
#include "startup/program.hpp"

#include <fstream>

#include "core/dispatcher.hpp"
#include "core/open_requests.hpp"
#include "engine/log_target.hpp"
#include "shell/api_command.hpp"
#include "shell/pdf_library_choice.hpp"

namespace desktop {

// Returns a copy of the pointer, so the caller keeps the core alive and works with it after the
// lock is released. Null until app_setup has stored the core.
std::shared_ptr<app_core::AppCore> ProgramState::shared_core() {
  std::lock_guard guard(lock);
  return core;
}

void app_setup(WebShell& shell, ProgramState& state) {
  const auto executable = executable_path();
  const PdfLibrarySearch search =
      search_pdf_library(resources_folder(executable), executable, state.build_tree_library_dir);
  const std::filesystem::path library = search.chosen();
  pdf_engine::log_target("quillfold_lib")->info("PDF engine: {}", library.string());
  if (!search.found) pdf_engine::log_target("quillfold_lib")->warn("{}", search.not_found_text());

  std::shared_ptr<app_core::AppCore> core = app_core::new_app_core(library, state.data_dir);
  // Queued before the core is published below, so whoever gets the core from the state already
  // finds the command line's paths in it.
  app_core::queue_open_requests(*core, app_core::file_arguments(state.arguments));
  {
    std::lock_guard guard(state.lock);
    state.core = std::move(core);
  }
  shell.show_main_window_later(state.show_window_fallback_seconds);
}

void on_second_instance(WebShell& shell, ProgramState& state, const std::vector<std::string>& command_line,
                        const std::string& working_folder) {
  if (auto core = state.shared_core()) {
    app_core::queue_open_requests(*core, app_core::second_launch_paths(command_line, working_folder));
  }
  // Sent after the queueing above, because the event carries no paths: its payload is just the
  // JSON text null.
  shell.emit("open-requested", "null");
  shell.raise_main_window();
}

bool handle_invoke(ProgramState& state, std::string_view command, std::string body,
                   std::shared_ptr<InvokeResponder> responder) {
  if (command != "api") return false;
  // The job holds the state by reference, so the state must outlive it; body and responder are
  // moved in and belong to the job.
  state.api_workers.spawn([&state, body = std::move(body), responder = std::move(responder)](std::uint64_t) {
    auto core = state.shared_core();
    if (!core) {
      responder->answer(ShellAnswer::rejection("state not managed for field `core` on command `api`"));
      return;
    }
    responder->answer(api_command(body, [&core](std::string_view cmd, app_core::JsonValue args) {
      return app_core::dispatch_command(*core, cmd, std::move(args));
    }));
  });
  return true;
}

std::optional<std::string> run_program_shell(ShellAssembly assembly, AppContext context) {
  auto state = std::make_shared<ProgramState>();
  state->data_dir = assembly.data_dir;
  state->arguments = assembly.arguments;
  state->build_tree_library_dir = build_tree_pdf_library_dir();

  ShellOptions options;
  options.application_id = context.identity.identifier;
  options.webview_data_dir = assembly.data_dir / "webview";
  // Test hook: FOLVANE_SHELL_TRACE names a file that gets one line per call and event.
  if (const char* trace_file = std::getenv("FOLVANE_SHELL_TRACE"); trace_file && *trace_file) {
    // Stream and mutex are held by shared_ptr because std::function needs a copyable callable, and
    // a mutex cannot be copied.
    auto out = std::make_shared<std::ofstream>(trace_file, std::ios::app);
    auto lock = std::make_shared<std::mutex>();
    options.trace = [out, lock](const std::string& line) {
      std::lock_guard guard(*lock);
      *out << line << std::endl;
    };
  }

  ShellHandlers handlers;
  handlers.setup = [state](WebShell& shell) { app_setup(shell, *state); };
  handlers.second_instance = [state](WebShell& shell, std::vector<std::string> line, std::string cwd) {
    on_second_instance(shell, *state, line, cwd);
  };
  handlers.invoke = [state](std::string_view command, std::string body, std::shared_ptr<InvokeResponder> responder) {
    return handle_invoke(*state, command, std::move(body), std::move(responder));
  };

  WebShell shell(std::move(context), std::move(handlers), std::move(options));
  std::vector<std::string> arguments = assembly.arguments;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  // The closing null is not counted in argc: a program name and one file give argc 2 and three
  // entries. The pointers lead into the strings of arguments, which must stay unchanged while run
  // uses them.
  argv.push_back(nullptr);
  return shell.run(static_cast<int>(arguments.size()), argv.data());
}

}  // namespace desktop
