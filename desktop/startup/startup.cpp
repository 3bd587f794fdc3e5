/*
 * Runs the start-up sequence through a set of replaceable steps and turns its outcome into an exit
 * code. run() goes from data folder to log, then builds the configuration on a separate thread,
 * waits for it, and gives it to the shell on the calling thread. The log is started before
 * anything that can stop the program. Failures of the thread, the configuration or the shell go to
 * err as text and end with the same code.
 */
#include "startup/startup.hpp"

#include <pthread.h>

#include <cstring>
#include <exception>
#include <ostream>

#include "core/data_folder.hpp"
#include "core/logging.hpp"
#include "core/product_facts.hpp"
#include "engine/log_target.hpp"

namespace desktop {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::optional<std::string> run_on_sized_thread(const std::function<void()>& body) {
  pthread_attr_t attributes;
  // The pthread calls return their error number instead of setting errno, so the result goes
  // straight to os_error_text(); 11 gives "Resource temporarily unavailable (os error 11)" on
  // Linux.
  if (int error = pthread_attr_init(&attributes)) return os_error_text(error);
  // Linux reserves thread stacks and commits pages only as they are touched.
  if (int error = pthread_attr_setstacksize(&attributes, kContextThreadStack)) {
    pthread_attr_destroy(&attributes);
    return os_error_text(error);
  }
  // Carries body through the thread's single void pointer. It can live on this stack because
  // pthread_join() below waits until the thread is done with it.
  struct Start {
    const std::function<void()>* body;
  } start{&body};
  pthread_t thread;
  const int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        // An exception that left body would end the whole process, so callers must catch inside
        // it, as run() does.
        pthread_setname_np(pthread_self(), kContextThreadName);
        (*static_cast<Start*>(data)->body)();
        return nullptr;
      },
      &start);
  pthread_attr_destroy(&attributes);
  if (error) return os_error_text(error);
  pthread_join(thread, nullptr);
  return std::nullopt;
}

StartupSteps default_startup_steps() {
  StartupSteps steps;
  steps.data_folder = [] { return app_core::choose_data_folder(); };
  steps.make_folder = [](const std::filesystem::path& folder) { app_core::make_private_folders(folder); };
  steps.init_logging = [](const std::filesystem::path& folder) { app_core::init_logging(folder); };
  steps.log_starting = [] {
    pdf_engine::log_target("quillfold_lib")->info("{} {} starting", app_core::product_name, app_core::product_version);
  };
  steps.run_on_context_thread = run_on_sized_thread;
  steps.build_context = [](const AssetTable& assets) { return build_context(assets); };
  return steps;
}

int run(const StartupSteps& steps, std::vector<std::string> arguments, std::ostream& err) {
  // 1-2. The data folder; a failure to make it only costs the log.
  std::filesystem::path data_dir = steps.data_folder();
  steps.make_folder(data_dir);
  // 3-4. The log and its first line.
  steps.init_logging(data_dir);
  steps.log_starting();

  // 5. The shell's facilities, in this order.
  ShellAssembly assembly;
  assembly.facilities = {"single-instance", "dialog", "opener", "setup", "invoke"};
  assembly.data_dir = std::move(data_dir);
  assembly.arguments = std::move(arguments);

  // 6. The configuration, built on its own thread and joined at once.
  std::optional<AppContext> context;
  // Written on the other thread and read here without a lock, which works because the step joins
  // the thread before it returns.
  std::optional<std::string> thread_failure;
  auto spawn_error = steps.run_on_context_thread([&] {
    try {
      context = steps.build_context(*steps.assets);
    } catch (const std::exception& fault) {
      thread_failure = fault.what();
    } catch (...) {
      thread_failure = "unknown error";
    }
  });
  // Checked before context, which is also empty when the thread was never made, so each failure
  // gets its own message.
  if (spawn_error) {
    err << "unable to create thread with 8MiB stack: " << *spawn_error << "\n";
    return kStartupStopExitCode;
  }
  if (!context) {
    err << "thread '" << kContextThreadName << "' stopped: " << thread_failure.value_or("no context") << "\n";
    err << "the generated context failed during its creation\n";
    return kStartupStopExitCode;
  }

  // 7-8. The shell on this thread until the program ends.
  if (auto shell_error = steps.run_shell(std::move(assembly), std::move(*context))) {
    err << app_core::product_name << " could not start: " << *shell_error << "\n";
    return kStartupStopExitCode;
  }
  return 0;
}

}  // namespace desktop
