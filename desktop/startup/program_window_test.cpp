// The real window under Xvfb with the program's own handlers and the real dispatcher; the page
// is a small bridge check (shell/testdata/page) that reports back through the api command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "records/json_parse.hpp"
#include "records/json_write.hpp"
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

const char* kSamplePdf = FOLVANE_CORPUS_DIR "/001-trivial/minimal-document.pdf";

class ProgramWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("folvane-window-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "com.folvane.app");
    ASSERT_TRUE(fs::exists(kSamplePdf)) << kSamplePdf;
    fs::copy_file(kSamplePdf, root_ / "start.pdf");
    fs::copy_file(kSamplePdf, root_ / "second.pdf");
  }
  void TearDown() override { fs::remove_all(root_); }

  // One run of the shell; handle() sees every report of the page and may act on the window.
  void run_shell(const std::function<void(desktop::WebShell&, const std::string&, const JsonValue&)>& handle) {
    auto state = std::make_shared<desktop::ProgramState>();
    state->data_dir = root_ / "com.folvane.app";
    state->arguments = {"folvane", (root_ / "start.pdf").string(), "-x", (root_ / "notes.txt").string()};
    state->build_tree_desktop_dir = fs::path(FOLVANE_SOURCE_DIR) / "desktop";
    // Only the page shows the window here, however slowly the machine runs.
    state->show_window_fallback_seconds = 3600;

    desktop::ShellOptions options;
    options.application_id = "com.folvane.app";
    options.webview_data_dir = state->data_dir / "webview";
    options.trace = [this](const std::string& line) { trace_.push_back(line); };
    options.launch_uri = [this](const std::string& uri) {
      launched_.push_back(uri);
      return std::optional<std::string>();
    };

    desktop::WebShell* shell_pointer = nullptr;
    desktop::ShellHandlers handlers;
    handlers.setup = [state](desktop::WebShell& shell) { desktop::app_setup(shell, *state); };
    handlers.second_instance = [state](desktop::WebShell& shell, std::vector<std::string> line, std::string cwd) {
      desktop::on_second_instance(shell, *state, line, cwd);
    };
    handlers.invoke = [&, state](std::string_view command, std::string body,
                                 std::shared_ptr<desktop::InvokeResponder> responder) {
      auto call = app_core::parse_json(body);
      const JsonValue* cmd = call ? call.value().find("cmd") : nullptr;
      if (command == "api" && cmd && cmd->is_string() && cmd->as_string() == "test_report") {
        const JsonValue& args = *call.value().find("args");
        responder->answer(desktop::ShellAnswer::null());
        const std::string name = args.find("name")->as_string();
        reports_[name] = *args.find("value");
        handle(*shell_pointer, name, *args.find("value"));
        return true;
      }
      return desktop::handle_invoke(*state, command, std::move(body), std::move(responder));
    };

    desktop::WebShell shell(desktop::build_context(desktop::shell_test_asset_table()), std::move(handlers),
                            std::move(options));
    shell_pointer = &shell;
    // A page that never reports must not hang the test.
    const guint guard = g_timeout_add_seconds(
        240,
        [](gpointer data) -> gboolean {
          auto* s = static_cast<desktop::WebShell*>(data);
          ADD_FAILURE() << "the page did not finish";
          if (GtkWindow* w = s->window("main")) gtk_widget_destroy(GTK_WIDGET(w));
          return G_SOURCE_REMOVE;
        },
        &shell);
    char name[] = "folvane-test";
    char* argv[] = {name, nullptr};
    auto error = shell.run(1, argv);
    g_source_remove(guard);
    EXPECT_EQ(error, std::nullopt) << *error;
  }

  static std::string text(const JsonValue& value) { return app_core::write_json(value); }

  fs::path root_;
  std::vector<std::string> trace_;
  std::vector<std::string> launched_;
  std::map<std::string, JsonValue> reports_;
};

void spawn_second_launch(const fs::path& data_root, const fs::path& pdf) {
  gchar* argv[] = {const_cast<gchar*>(FOLVANE_PROGRAM), const_cast<gchar*>(pdf.c_str()), nullptr};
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
      XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &hints, &supplied);
      spawn_second_launch(root_, root_ / "second.pdf");
    } else if (name == "open-requested") {
      gtk_window_close(window);  // the page listens for close requests: vetoed
    } else if (name == "close-requested") {
      vetoed_window_still_there = shell.window("main") != nullptr;
      // Without a live page nothing vetoes: the window closes and the run ends.
      webkit_web_view_terminate_web_process(shell.web_view());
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
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(text(*r.find("title")), R"("Folvane")");
  EXPECT_EQ(text(*r.find("visibleBefore")), "false");  // hidden until the page shows it
  EXPECT_EQ(text(*r.find("visibleAfter")), "true");
  EXPECT_EQ(text(*r.find("outsideFetch")), R"({"error":"TypeError"})");
  // The command line's PDF (the option and the non-PDF dropped), queued at setup.
  EXPECT_EQ(text(*r.find("openRequestsAtStart")), "[" + text(JsonValue((root_ / "start.pdf").string())) + "]");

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
  int starts = 0;
  while (std::getline(log, line)) starts += line.find("Folvane 1.0.0 starting") != std::string::npos;
  EXPECT_EQ(starts, 1);
}

TEST_F(ProgramWindow, PagePreferencesSurviveARestart) {
  std::vector<std::string> stored;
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

}  // namespace
