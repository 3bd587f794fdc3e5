// The real window under Xvfb with the program's own handlers and the real dispatcher. Most tests
// load a small bridge check (shell/testdata/page) that reports back through the api command;
// the interface tests load the real interface and read the page through the web view.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "assets/asset_table.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "shell/pdf_library_choice.hpp"
#include "startup/program.hpp"

// X11's macros (None, Bool) clash with GoogleTest's names: these come last.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <gdk/gdkx.h>
#include <X11/Xutil.h>

namespace desktop {
const AssetTable& shell_test_asset_table();
}

namespace {

namespace fs = std::filesystem;
using app_core::JsonValue;

// FOLVANE_CORPUS_DIR has to be a string literal, because it is joined to the path at compile time.
// SetUp() stops the test if the file is absent.
const char* kSamplePdf = FOLVANE_CORPUS_DIR "/001-trivial/minimal-document.pdf";

// Gives each test its own folder, then lets run_shell() block until the window is gone. While it
// runs, the page's reports and the shell's trace lines drive the test through callbacks on the
// main loop; the expectations on what was collected come after it returns.
class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side apart. Tests in one process reuse
    // the same path, so it is emptied here as well as in TearDown().
    root_ = fs::temp_directory_path() / ("folvane-window-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "com.folvane.app");
    ASSERT_TRUE(fs::exists(kSamplePdf)) << kSamplePdf;
    fs::copy_file(kSamplePdf, root_ / "start.pdf");
    fs::copy_file(kSamplePdf, root_ / "second.pdf");
    // The option and the text file are there to be ignored: only start.pdf may come out as a file
    // to open. notes.txt is never created. Tests that want no document replace this line before
    // run_shell().
    arguments_ = {"folvane", (root_ / "start.pdf").string(), "-x", (root_ / "notes.txt").string()};
  }
  void TearDown() override { fs::remove_all(root_); }

  using ReportHandler = std::function<void(desktop::WebShell&, const std::string&, const JsonValue&)>;
  using TraceHandler = std::function<void(desktop::WebShell&, const std::string&)>;

  // One run of the shell; handle() sees every report of the page and may act on the window,
  // on_trace() every line of the shell's trace.
  void run_shell(const ReportHandler& handle, const desktop::AssetTable& page = desktop::shell_test_asset_table(),
                 const TraceHandler& on_trace = nullptr) {
    // The three handlers below each hold a copy of this pointer, so they work on one state and it
    // lives as long as the last of them.
    auto state = std::make_shared<desktop::ProgramState>();
    state->data_dir = root_ / "com.folvane.app";
    state->arguments = arguments_;
    state->build_tree_library_dir = desktop::build_tree_pdf_library_dir();
    // Only the page shows the window here, however slowly the machine runs.
    state->show_window_fallback_seconds = 3600;

    desktop::ShellOptions options;
    options.application_id = "com.folvane.app";
    options.webview_data_dir = state->data_dir / "webview";
    // The options and handlers must exist before the shell does, so they reach it through this
    // pointer, which is set right after construction. Trace lines written earlier are recorded but
    // not passed to on_trace().
    desktop::WebShell* shell_pointer = nullptr;
    options.trace = [&, this](const std::string& line) {
      trace_.push_back(line);
      if (on_trace && shell_pointer) on_trace(*shell_pointer, line);
    };
    // Records the address instead of opening it, so a test can check that a refused address never
    // got this far. The empty optional stands for no error.
    options.launch_uri = [this](const std::string& uri) {
      launched_.push_back(uri);
      return std::optional<std::string>();
    };

    desktop::ShellHandlers handlers;
    handlers.setup = [state](desktop::WebShell& shell) { desktop::app_setup(shell, *state); };
    handlers.second_instance = [state](desktop::WebShell& shell, std::vector<std::string> line, std::string cwd) {
      desktop::on_second_instance(shell, *state, line, cwd);
    };
    handlers.invoke = [&, state](std::string_view command, std::string body,
                                 std::shared_ptr<desktop::InvokeResponder> responder) {
      // A body that does not parse, or has no cmd, leaves cmd null and goes on to the real
      // dispatcher, so the page's deliberately malformed calls get the program's own answers.
      auto call = app_core::parse_json(body);
      const JsonValue* cmd = call ? call.value().find("cmd") : nullptr;
      if (command == "api" && cmd && cmd->is_string() && cmd->as_string() == "test_report") {
        const JsonValue& args = *call.value().find("args");
        // Answered before handle() runs, because handle() may destroy the window or end the web
        // process, after which the page could not receive a reply.
        responder->answer(desktop::ShellAnswer::null());
        const std::string name = args.find("name")->as_string();
        // The map keeps the last value for a name, the log keeps every report in order. Two
        // "drag-drop" reports leave one entry in reports_ and two in report_log_.
        reports_[name] = *args.find("value");
        report_log_.emplace_back(name, *args.find("value"));
        handle(*shell_pointer, name, *args.find("value"));
        return true;
      }
      return desktop::handle_invoke(*state, command, std::move(body), std::move(responder));
    };

    desktop::WebShell shell(desktop::build_context(page), std::move(handlers), std::move(options));
    shell_pointer = &shell;
    // A page that never reports must not hang the test.
    const guint guard = g_timeout_add_seconds(
        240,
        [](gpointer data) -> gboolean {
          auto* s = static_cast<desktop::WebShell*>(data);
          ADD_FAILURE() << "the page did not finish";
          // Destroying the widget sends no close request, so the page gets no chance to veto it as
          // it can with gtk_window_close().
          if (GtkWindow* w = s->window("main")) gtk_widget_destroy(GTK_WIDGET(w));
          return G_SOURCE_REMOVE;
        },
        &shell);
    // Only a program name goes to the shell here; the command line under test travels in
    // state->arguments. The array is writable because argv takes non-const pointers.
    char name[] = "folvane-test";
    char* argv[] = {name, nullptr};
    auto error = shell.run(1, argv);
    g_source_remove(guard);
    // The message is evaluated only when the check fails, and it fails only when error holds a
    // value, so *error is not read from an empty optional.
    EXPECT_EQ(error, std::nullopt) << *error;
  }

  // Comparing JSON text lets one helper check any kind of value, but strings keep their quotes:
  // the string kept is compared as "kept", quotes included, and a missing value as null.
  static std::string text(const JsonValue& value) { return app_core::write_json(value); }

  // Where a point of the page (CSS pixels, scale 1) lies on the screen.
  static std::pair<int, int> on_screen(desktop::WebShell& shell, const JsonValue& point) {
    // Adds the web view's origin on the screen to the point: with the origin at 100,50, the point
    // 30,40 lies at 130,90. The view needs its GDK window by then, which is why callers go through
    // when_on_screen().
    int x = 0, y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(shell.web_view())), &x, &y);
    return {x + static_cast<int>(point.find("x")->as_unsigned()), y + static_cast<int>(point.find("y")->as_unsigned())};
  }

  static std::string screen_point(std::pair<int, int> at) {
    // The form the drag helper takes for --to and --press: the pair 130 and 90 becomes "130,90".
    return std::to_string(at.first) + "," + std::to_string(at.second);
  }

  // Starts the helper that drags as another program would; done() gets its exit code.
  static void start_outside_drag(const std::vector<std::string>& arguments, std::function<void(int)> done) {
    // The argument list borrows the strings' own buffers, which need to last only until
    // g_spawn_async() returns. GLib requires the null pointer at the end.
    std::vector<gchar*> argv{const_cast<gchar*>(FOLVANE_OUTSIDE_DRAG)};
    for (const auto& a : arguments) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    // The helper must run beside the main loop and not be waited for, since this process has to
    // answer its drag events. G_SPAWN_DO_NOT_REAP_CHILD leaves the exit status to the child watch
    // below; otherwise GLib would collect the child itself.
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
      ADD_FAILURE() << (error ? error->message : "the drag helper did not start");
      g_clear_error(&error);
      // Calls done() before returning, so a caller that closes the window from it still ends its
      // run when the helper cannot start.
      done(-1);
      return;
    }
    // On the heap because this function returns long before the child exits. The watch fires once
    // and deletes it after the call. An exit through a signal has no exit code and is passed on as
    // -1.
    auto* callback = new std::function<void(int)>(std::move(done));
    g_child_watch_add(pid, [](GPid child, gint status, gpointer data) {
      auto* f = static_cast<std::function<void(int)>*>(data);
      g_spawn_close_pid(child);
      (*f)(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      delete f;
    }, callback);
  }

  // Runs then() once the web view is on the screen (the trace reports a show before it happens).
  static void when_on_screen(desktop::WebShell& shell, std::function<void()> then) {
    struct Wait {
      desktop::WebShell* shell;
      std::function<void()> then;
    };
    // Looks every 50 ms from the main loop. The last argument frees the Wait when the source is
    // removed, whether then() ran or not.
    g_timeout_add_full(G_PRIORITY_DEFAULT, 50, [](gpointer data) -> gboolean {
      auto* wait = static_cast<Wait*>(data);
      WebKitWebView* view = wait->shell->web_view();
      // A view that exists but is not mapped yet is waited for. If the view is gone, the wait ends
      // without calling then().
      if (view && !gtk_widget_get_mapped(GTK_WIDGET(view))) return G_SOURCE_CONTINUE;
      if (view) wait->then();
      return G_SOURCE_REMOVE;
    }, new Wait{&shell, std::move(then)}, [](gpointer data) { delete static_cast<Wait*>(data); });
  }

  // Ends the run after a short while, so that late events still arrive and get counted.
  static void close_soon(desktop::WebShell& shell, guint milliseconds = 500) {
    g_timeout_add(milliseconds, [](gpointer data) -> gboolean {
      auto* s = static_cast<desktop::WebShell*>(data);
      // Looks the window up again when the timer fires, since it may have closed in the meantime.
      // The page is not asked, so a listener for close requests cannot hold up the end of the run.
      if (GtkWindow* w = s->window("main")) gtk_widget_destroy(GTK_WIDGET(w));
      return G_SOURCE_REMOVE;
    }, &shell);
  }

  // Every report with this name, in order of arrival, where reports_ has just the last. Tests use
  // it to count events and to tell the first from the last.
  std::vector<JsonValue> reports_named(const std::string& name) const {
    std::vector<JsonValue> found;
    for (const auto& [n, value] : report_log_) {
      if (n == name) found.push_back(value);
    }
    return found;
  }

  std::size_t trace_lines_starting(const std::string& prefix) const {
    // rfind() with position 0 can match only at the start of the line, which makes it a
    // starts-with test that does not search the rest.
    return std::count_if(trace_.begin(), trace_.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }

  fs::path root_;
  std::vector<std::string> arguments_;
  std::vector<std::pair<std::string, JsonValue>> report_log_;
  std::vector<std::string> trace_;
  std::vector<std::string> launched_;
  // Indexing with [] adds an empty value for a name that was never reported, so tests check
  // count() first.
  std::map<std::string, JsonValue> reports_;
};

// Starts the real program as a separate process. APPDATA points at the test's root, so it uses the
// same com.folvane.app folder as the window under test and writes its log there.
void spawn_second_launch(const fs::path& data_root, const fs::path& pdf) {
  gchar* argv[] = {const_cast<gchar*>(FOLVANE_PROGRAM), const_cast<gchar*>(pdf.c_str()), nullptr};
  // The environment calls take the list over and return the one to use from then on, so each
  // result is assigned back and only the last is freed. The child does not inherit
  // FOLVANE_SHELL_TRACE.
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "APPDATA", data_root.c_str(), TRUE);
  env = g_environ_unsetenv(env, "FOLVANE_SHELL_TRACE");
  GError* error = nullptr;
  const gboolean started =
      g_spawn_async(nullptr, argv, env, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  g_strfreev(env);
  EXPECT_TRUE(started) << (error ? error->message : "");
  g_clear_error(&error);
}

// Each report triggers the next step: "ready" starts the second launch, its "open-requested" leads
// to a close attempt, and the resulting "close-requested" ends the web process so that the window
// can close. If one step does not report, the later ones do not happen and the guard in
// run_shell() ends the test.
TEST_F(ProgramWindow, PageBridgeSecondLaunchAndCloseGuard) {
  int width = 0, height = 0;
  XSizeHints hints{};
  long supplied = 0;
  std::string title;
  bool vetoed_window_still_there = false;

  run_shell([&](desktop::WebShell& shell, const std::string& name, const JsonValue&) {
    GtkWindow* window = shell.window("main");
    if (name == "ready") {
      gtk_window_get_size(window, &width, &height);
      title = gtk_window_get_title(window);
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
      // Reads the minimum size back from the X server, where a window manager would find it. hints
      // starts zeroed, so a size that was not set shows up as 0.
      XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &hints, &supplied);
      spawn_second_launch(root_, root_ / "second.pdf");
    } else if (name == "open-requested") {
      gtk_window_close(window);  // the page listens for close requests: vetoed
    } else if (name == "close-requested") {
      vetoed_window_still_there = shell.window("main") != nullptr;
      // Without a live page nothing vetoes: the window closes and the run ends.
      webkit_web_view_terminate_web_process(shell.web_view());
      // The web process does not end at once, and until it has, a close may still be held for the
      // page. The timer therefore asks again every 50 ms until the main window is gone.
      g_timeout_add(
          50,
          [](gpointer data) -> gboolean {
            auto* s = static_cast<desktop::WebShell*>(data);
            if (GtkWindow* w = s->window("main")) gtk_window_close(w);
            return s->window("main") ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
          },
          &shell);
    }
  });

  // Stops here when the page did not report, since the lookups below would dereference missing
  // members. If the page reported "failed", its text becomes the message.
  ASSERT_TRUE(reports_.count("ready")) << (reports_.count("failed") ? text(reports_["failed"]) : "no report");
  const JsonValue& r = reports_["ready"];
  EXPECT_EQ(text(*r.find("bridgeFrozen")), "true");
  EXPECT_EQ(text(*r.find("appInfoIsBytes")), "true");
  EXPECT_EQ(r.find("appInfo")->find("name")->as_string(), "Folvane");
  EXPECT_EQ(r.find("appInfo")->find("dataDir")->as_string(), (root_ / "com.folvane.app").string());
  EXPECT_EQ(text(*r.find("unknownCommand")), R"({"error":"Unknown command no_such_command"})");
  EXPECT_EQ(text(*r.find("missingArgs")),
            R"({"error":"invalid args `args` for command `api`: missing required key args"})");
  EXPECT_EQ(text(*r.find("notAdmitted")), R"({"error":"Command plugin:window|maximize not allowed"})");
  EXPECT_EQ(text(*r.find("otherCase")), R"({"error":"Command Api not found"})");
  EXPECT_EQ(text(*r.find("fileAddress")), R"({"error":"Not allowed to open the address file:///etc/passwd"})");
  EXPECT_EQ(text(*r.find("openFile")), R"({"error":"Only an existing folder can be opened: /etc/passwd"})");
  // Both refused addresses above were turned down before anything was handed to launch_uri.
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(text(*r.find("title")), R"("Folvane")");
  EXPECT_EQ(text(*r.find("visibleBefore")), "false");  // hidden until the page shows it
  EXPECT_EQ(text(*r.find("visibleAfter")), "true");
  EXPECT_EQ(text(*r.find("outsideFetch")), R"({"error":"TypeError"})");
  // The command line's PDF (the option and the non-PDF dropped), queued at setup.
  EXPECT_EQ(text(*r.find("openRequestsAtStart")), "[" + text(JsonValue((root_ / "start.pdf").string())) + "]");

  // The style sheet, linked as the interface build links it, applies; every file goes out
  // with its media type.
  EXPECT_EQ(text(*r.find("styleRules")), "[4]");
  EXPECT_EQ(text(*r.find("rootColour")), R"x("rgb(1, 2, 3)")x");
  const JsonValue& types = *r.find("mediaTypes");
  // The last path names no file, and the answer is still expected to be text/html.
  for (const auto& [path, type] : std::map<std::string, std::string>{{"./", "text/html"},
                                                                     {"./check.js", "text/javascript"},
                                                                     {"./style.css", "text/css"},
                                                                     {"./no/such/page", "text/html"}}) {
    EXPECT_EQ(text(*types.find(path)), text(JsonValue(type))) << path;
  }

  // The window as configured.
  EXPECT_EQ(width, 1320);
  EXPECT_EQ(height, 880);
  EXPECT_EQ(title, "Folvane");
  EXPECT_TRUE(supplied & PMinSize);
  EXPECT_EQ(hints.min_width, 900);
  EXPECT_EQ(hints.min_height, 600);

  // The second launch's path arrived once, with the event.
  ASSERT_TRUE(reports_.count("open-requested"));
  const JsonValue& opened = reports_["open-requested"];
  EXPECT_EQ(text(*opened.find("payload")), "null");
  EXPECT_EQ(text(*opened.find("paths")), "[" + text(JsonValue((root_ / "second.pdf").string())) + "]");
  EXPECT_EQ(text(*opened.find("again")), "[]");

  // The close was held for the page, then allowed once its process was gone.
  EXPECT_TRUE(reports_.count("close-requested"));
  EXPECT_TRUE(vetoed_window_still_there);
  EXPECT_EQ(reports_.count("dropped-listener"), 0u);
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "window shown by the interface"), trace_.end());
  EXPECT_NE(std::find(trace_.begin(), trace_.end(), "web-process-terminated"), trace_.end());

  // The second launch started like any launch: its own first log line in the same log.
  std::ifstream log(root_ / "com.folvane.app" / "logs" / "app.log");
  std::string line;
  // run_shell() builds the shell directly and skips the start-up sequence that logs this line, so
  // the single line expected comes from the second process.
  int starts = 0;
  while (std::getline(log, line)) starts += line.find("Folvane 1.0.0 starting") != std::string::npos;
  EXPECT_EQ(starts, 1);
}

TEST_F(ProgramWindow, PagePreferencesSurviveARestart) {
  std::vector<std::string> stored;
  // Both runs use the same root_, and with it the same webview folder, which is what carries the
  // value over. The first run must find nothing stored, the second the value kept from the first.
  for (int run = 0; run < 2; ++run) {
    reports_.clear();
    run_shell([&](desktop::WebShell& shell, const std::string& name, const JsonValue& value) {
      if (name != "ready") return;
      stored.push_back(text(*value.find("stored")));
      gtk_widget_destroy(GTK_WIDGET(shell.window("main")));
    });
  }
  EXPECT_EQ(stored, (std::vector<std::string>{"null", R"("kept")"}));
  EXPECT_TRUE(fs::is_directory(root_ / "com.folvane.app" / "webview" / "data"));
}

TEST_F(ProgramWindow, FilesDraggedInFromAnotherProgramReachThePage) {
  // The space, the accented letter and the # have to be escaped in a file address; an unescaped #
  // would cut the path short. The name must reach the page exactly as it is on disk.
  const fs::path odd = root_ / "a file é #1.pdf";
  fs::copy_file(kSamplePdf, odd);
  const std::vector<std::string> dragged = {odd.string(), (root_ / "second.pdf").string()};
  // -2 means the helper never finished. It differs from -1, which stands for a failed start or an
  // end by signal, and from real exit codes, which are not negative.
  int helper_exit = -2;

  run_shell([&](desktop::WebShell& shell, const std::string& name, const JsonValue& value) {
    if (name != "ready") return;
    // The drop zone is copied into the closure because value is only a reference to the report and
    // is gone when the wait ends. What is captured by reference lives until run_shell() returns.
    when_on_screen(shell, [&, zone = *value.find("dropZone")] {
      std::vector<std::string> arguments{"--to", screen_point(on_screen(shell, zone))};
      arguments.insert(arguments.end(), dragged.begin(), dragged.end());
      start_outside_drag(arguments, [&](int code) {
        helper_exit = code;
        // The helper may exit before the page has reported the drop, so the window stays for
        // another half second.
        close_soon(shell);
      });
    });
  });

  ASSERT_TRUE(reports_.count("ready")) << (reports_.count("failed") ? text(reports_["failed"]) : "no report");
  EXPECT_EQ(helper_exit, 0) << "the other program's drop was not taken";
  const auto events = reports_named("drag-drop");
  // One enter and one drop are the least a drag produces. How many moves come between depends on
  // timing, so only the first and last events are checked.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front().find("type")->as_string(), "enter");
  const JsonValue& drop = events.back();
  EXPECT_EQ(drop.find("type")->as_string(), "drop");
  JsonValue::Array expected;
  for (const auto& path : dragged) expected.emplace_back(path);
  EXPECT_EQ(text(*drop.find("paths")), text(JsonValue(expected)));
  // The position is where the pointer let go, in the page's pixels.
  const JsonValue& zone = *reports_["ready"].find("dropZone");
  EXPECT_NEAR(static_cast<double>(drop.find("position")->find("x")->as_unsigned()),
              static_cast<double>(zone.find("x")->as_unsigned()), 2.0);
  EXPECT_NEAR(static_cast<double>(drop.find("position")->find("y")->as_unsigned()),
              static_cast<double>(zone.find("y")->as_unsigned()), 2.0);
  EXPECT_EQ(reports_named("page-drop").size(), 0u);  // the page's own handlers never saw it
}

TEST_F(ProgramWindow, ThePagesOwnDragAndDropIsNoFileDrop) {
  int helper_exit = -2;
  run_shell([&](desktop::WebShell& shell, const std::string& name, const JsonValue& value) {
    if (name != "ready") return;
    when_on_screen(shell, [&, item = *value.find("dragItem"), zone = *value.find("dropZone")] {
      // --press gives the point where the drag begins, so the helper drags the page's own item to
      // the drop zone and brings no files of its own.
      start_outside_drag({"--press", screen_point(on_screen(shell, item)), "--to", screen_point(on_screen(shell, zone))},
                         [&](int code) {
                           helper_exit = code;
                           close_soon(shell, 1500);
                         });
    });
  });

  ASSERT_TRUE(reports_.count("ready")) << (reports_.count("failed") ? text(reports_["failed"]) : "no report");
  EXPECT_EQ(helper_exit, 0);
  // The page's drop handler got its own item; the shell sent no file events.
  ASSERT_EQ(reports_named("page-drop").size(), 1u);
  EXPECT_EQ(text(*reports_["page-drop"].find("text")), R"("page item")");
  EXPECT_EQ(reports_named("drag-drop").size(), 0u);
  // Checks the shell's side too: an event sent but not reported by the page would still show in
  // the trace.
  EXPECT_EQ(trace_lines_starting("event drag-drop"), 0u);
}

// A build made with FOLVANE_BUILD_UI off (the sanitizer builds) does not make the interface and
// embeds whatever ui/dist holds, so it has no interface to test in the window; every other build
// must embed it.
#if FOLVANE_BUILD_MAKES_UI
// Whether the embedded table holds the real interface rather than only the fallback page.
bool interface_embedded() {
  // A style sheet among the names is the mark of the real interface; the fallback page alone
  // brings none.
  const auto entries = desktop::embedded_asset_table().entries();
  return std::any_of(entries.begin(), entries.end(), [](const desktop::AssetEntry& e) { return e.name.ends_with(".css"); });
}

// Runs a script in the page once it has loaded and hands its text result to done().
void read_page(WebKitWebView* view, const char* body, std::function<void(std::string)> done) {
  auto* callback = new std::function<void(std::string)>(std::move(done));
  // The script runs as the body of an async function, so it may use await and return, and the
  // finish call yields the awaited result. The length -1 means the text ends at its null
  // character.
  webkit_web_view_call_async_javascript_function(
      view, body, -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* f = static_cast<std::function<void(std::string)>*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // A failed script still calls done(), with this text and the error's message. The caller's
        // run can then end, and its JSON parse fails with the reason on show.
        std::string text = "script failed";
        if (value) {
          gchar* s = jsc_value_to_string(value);
          text = s;
          g_free(s);
          g_object_unref(value);
        } else if (error) {
          text += std::string(": ") + error->message;
        }
        g_clear_error(&error);
        (*f)(text);
        delete f;
      },
      callback);
}

// Waits for the load event first, because a sheet still loading would count as unusable. A link
// whose sheet failed to load or has no rules counts in sheets but not in usable: two links with
// one broken give 2 and 1, which fails the test.
constexpr const char* kReadStyles = R"js(
  if (document.readyState !== 'complete') await new Promise((done) => addEventListener('load', done, { once: true }));
  const links = Array.from(document.querySelectorAll('link[rel="stylesheet"]'));
  const body = getComputedStyle(document.body);
  return JSON.stringify({
    sheets: links.length,
    usable: links.filter((link) => link.sheet && link.sheet.cssRules.length > 0).length,
    margin: body.marginTop,
    overflow: body.overflow,
    background: body.backgroundColor,
  });
)js";

TEST_F(ProgramWindow, TheInterfaceIsStyledInTheWindow) {
  ASSERT_TRUE(interface_embedded()) << "the build made the interface but embeds only the fallback page";
  arguments_ = {"folvane"};
  std::string styles;
  // The report handler is empty because the trace drives this test: the line about the window
  // being shown starts the script, and the script's answer ends the run.
  run_shell([](desktop::WebShell&, const std::string&, const JsonValue&) {}, desktop::embedded_asset_table(),
            [&](desktop::WebShell& shell, const std::string& line) {
              if (line != "window shown by the interface") return;
              read_page(shell.web_view(), kReadStyles, [&](std::string text) {
                styles = std::move(text);
                close_soon(shell, 0);
              });
            });

  auto read = app_core::parse_json(styles);
  // If the script never ran, styles is still empty, does not parse and stops the test here.
  ASSERT_TRUE(read && read.value().is_object()) << styles;
  const JsonValue& s = read.value();
  EXPECT_GE(s.find("sheets")->as_unsigned(), 1u) << styles;
  EXPECT_EQ(s.find("usable")->as_unsigned(), s.find("sheets")->as_unsigned()) << styles;
  // Unstyled, the body would keep the browser's 8px margin, scroll and have no background.
  EXPECT_EQ(s.find("margin")->as_string(), "0px");
  EXPECT_EQ(s.find("overflow")->as_string(), "hidden");
  EXPECT_EQ(s.find("background")->as_string(), "rgb(238, 240, 243)");  // the canvas, as the window's own
}

TEST_F(ProgramWindow, APdfDroppedFromAnotherProgramOpensInTheInterface) {
  ASSERT_TRUE(interface_embedded()) << "the build made the interface but embeds only the fallback page";
  arguments_ = {"folvane"};
  const fs::path dropped = root_ / "dropped.pdf";
  fs::copy_file(kSamplePdf, dropped);
  // The path goes through the JSON writer so that it is quoted and escaped as in the traced reply.
  // For /tmp/dropped.pdf the text sought is "path":"/tmp/dropped.pdf".
  const std::string opened = "\"path\":" + text(JsonValue(dropped.string()));
  int helper_exit = -2;
  bool open_seen = false;
  run_shell([](desktop::WebShell&, const std::string&, const JsonValue&) {}, desktop::embedded_asset_table(),
            [&](desktop::WebShell& shell, const std::string& line) {
              if (line == "window shown by the interface") {
                when_on_screen(shell, [&] {
                  // Into the middle of the window, well away from its edges.
                  GtkAllocation box;
                  gtk_widget_get_allocation(GTK_WIDGET(shell.web_view()), &box);
                  // on_screen() takes a point as the page would report it, so the middle is
                  // wrapped as JSON. A view of 1320 by 880 gives 660,440.
                  const JsonValue middle(JsonValue::Object{{"x", box.width / 2}, {"y", box.height / 2}});
                  start_outside_drag({"--to", screen_point(on_screen(shell, middle)), dropped.string()},
                                     [&](int code) {
                                       helper_exit = code;
                                       // Only a failed drag ends the run here. After a good one
                                       // the window stays until the trace shows the reply that
                                       // names the file, or until the guard steps in.
                                       if (code != 0) close_soon(shell);
                                     });
                });
              } else if (!open_seen && line.rfind("invoke api ", 0) == 0 && line.find(opened) != std::string::npos) {
                // Set once, so later replies naming the same file do not schedule another close.
                open_seen = true;
                close_soon(shell);
              }
            });

  EXPECT_EQ(helper_exit, 0);
  EXPECT_TRUE(open_seen) << "no reply named the dropped file";
  // The prefix stops right after the first path, so the fields that follow it, such as the
  // position, do not have to match.
  ASSERT_GE(trace_lines_starting("event drag-drop {\"paths\":[" + text(JsonValue(dropped.string()))), 1u);
}
#endif  // FOLVANE_BUILD_MAKES_UI

}  // namespace
