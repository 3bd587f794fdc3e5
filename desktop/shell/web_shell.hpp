#pragma once
// The application shell on GTK 3 and WebKitGTK: one window "main" with its web view, the
// interface served from the app:// scheme, the command bridge, events to the page, dialogs,
// the opener and the single-instance hand-over.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.hpp"
#include "shell/shell_answer.hpp"

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace desktop {

// Answers one command call exactly once, from any thread; the answer itself is always
// delivered on the main thread.
class InvokeResponder {
 public:
  virtual ~InvokeResponder() = default;
  virtual void answer(ShellAnswer answer) = 0;
  virtual const std::string& command() const = 0;
};

class WebShell;

struct ShellHandlers {
  // Runs once on the main thread after the window exists and before any command is served.
  std::function<void(WebShell&)> setup;
  // A second launch handed over its command line (program first) and working folder.
  std::function<void(WebShell&, std::vector<std::string>, std::string)> second_instance;
  // The program's own commands ("api"). True when the call was taken; it then owns the
  // responder. A call not taken is refused with "Command {} not found".
  std::function<bool(std::string_view command, std::string body, std::shared_ptr<InvokeResponder>)> invoke;
};

struct ShellOptions {
  std::string application_id;               // the single-instance name
  std::filesystem::path webview_data_dir;   // local storage and caches of the page
  // Test hook: one line per answered call and per delivered event.
  std::function<void(const std::string&)> trace;
  // Opens an address with the system's handler (the opener); replaceable by tests.
  std::function<std::optional<std::string>(const std::string& uri)> launch_uri;
};

class WebShell {
 public:
  WebShell(AppContext context, ShellHandlers handlers, ShellOptions options);
  ~WebShell();
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Runs the shell until its window is gone. A second launch hands its command line over and
  // returns at once. The error text when the shell cannot start.
  std::optional<std::string> run(int argc, char** argv);

  // Main thread only.
  GtkWindow* window(std::string_view label) const;
  WebKitWebView* web_view() const { return view_; }
  const AppContext& context() const { return context_; }
  // Sends an event to the page's listeners: the payload is JSON text, passed as data.
  void emit(const std::string& event, const std::string& payload_json);
  // Shows the window after the delay unless something has shown it already.
  void show_main_window_later(unsigned seconds);
  // Unminimises, shows and focuses the window (a second launch).
  void raise_main_window();
  bool page_has_listener(const std::string& event) const;

  // Internal entry points of the GTK callbacks.
  struct Callbacks;

 private:
  void build_window(GtkApplication* app);
  void handle_scheme_request(void* request);
  void route_invoke(const std::string& command, std::string body, std::shared_ptr<InvokeResponder> responder);
  void run_shell_command(const std::string& command, const std::string& body,
                         const std::shared_ptr<InvokeResponder>& responder);
  void trace(const std::string& line) const;

  AppContext context_;
  ShellHandlers handlers_;
  ShellOptions options_;
  GtkApplication* app_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool setup_done_ = false;
  bool page_alive_ = true;
  bool drag_inside_ = false;
  // The page's listeners: event name -> listener ids. Forgotten when the page reloads.
  std::map<std::string, std::vector<long long>> listeners_;
};

}  // namespace desktop
