/*
 * Runs the program's window: a GTK application holding a WebKit view that loads its page, its
 * assets and its command answers through the program's own URI scheme. run registers the
 * application, whose startup signal leads to build_window. Requests then reach
 * handle_scheme_request, which serves an asset or sends a command through route_invoke to the
 * program's handler or to run_shell_command, while a SchemeResponder carries the answer back.
 * Events travel the other way, through emit. window_ and view_ become null once the window is
 * destroyed, and listeners_ and page_alive_ follow the life of the page, so callbacks test them
 * before use.
 */
#include "shell/web_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstring>

#include "assets/asset_serving.hpp"
#include "assets/content_policy.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "shell/json_members.hpp"
#include "shell/native_dialogs.hpp"
#include "shell/opener_rules.hpp"
#include "shell/shell_bridge_script.hpp"
#include "shell/window_icon.hpp"

namespace desktop {

namespace {

constexpr std::string_view kInvokePrefix = "/.shell/invoke/";
// 512 MiB, that is 536,870,912 bytes; read_body gives up on a body that grows past it.
constexpr std::size_t kMaxBodyBytes = 512u * 1024u * 1024u;

// Turns %XX escapes back into bytes, so "plugin%3Awindow%7Cshow" becomes "plugin:window|show". A
// percent sign without two hex digits behind it is kept as it stands, and "+" is not turned into a
// space.
std::string percent_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length test comes first so that the two digits are read only when they are there: in
    // "a%4" the index is 1, 1 + 2 is not below 3, and the percent sign is copied.
    if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
      out.push_back(static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string json_text(const app_core::JsonValue& value) { return app_core::write_json(value); }

// The headers of a scheme response. They replace the response's own, and WebKit checks a style
// sheet against the Content-Type field itself: without that field, "nosniff" makes it refuse
// every sheet, and the page shows unstyled.
SoupMessageHeaders* response_headers(const char* media_type) {
  // The caller owns the result and hands it on to webkit_uri_scheme_response_set_http_headers,
  // which takes it over; it must not be freed after that.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", media_type);
  return headers;
}

// Finishes a scheme request on the main thread, exactly once.
class SchemeResponder final : public InvokeResponder {
 public:
  // Takes its own reference on the request, because the answer may come long after WebKit's
  // callback has returned. finish gives that reference back.
  SchemeResponder(WebKitURISchemeRequest* request, std::string command,
                  std::function<void(const std::string&)> trace)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), command_(std::move(command)),
        trace_(std::move(trace)) {}

  // The last owner letting go without an answer would leave the page's call waiting for ever, so
  // the destructor rejects it. A handler may therefore drop its responder on any path and the page
  // still hears back.
  ~SchemeResponder() override {
    if (!answered_.exchange(true)) {
      deliver(request_, command_, ShellAnswer::rejection("The command " + command_ + " ended without an answer."),
              trace_);
    }
  }

  void answer(ShellAnswer answer) override {
    // The exchange lets one caller through even when two threads answer at once; later answers are
    // dropped. It also guards the request's reference, which finish may release just once.
    if (answered_.exchange(true)) return;
    deliver(request_, command_, std::move(answer), trace_);
  }

  const std::string& command() const override { return command_; }

 private:
  // Holds everything finish needs, since the responder may already be destroyed when the delivery
  // runs; in the destructor's case it surely is on its way out.
  struct Delivery {
    WebKitURISchemeRequest* request;
    std::string command;
    ShellAnswer answer;
    std::function<void(const std::string&)> trace;
  };

  static void deliver(WebKitURISchemeRequest* request, const std::string& command, ShellAnswer answer,
                      const std::function<void(const std::string&)>& trace) {
    auto* delivery = new Delivery{request, command, std::move(answer), trace};
    // WebKit must be called from the main thread. Called there, this can run finish at once,
    // before answer returns; from a worker thread it queues the delivery for the main loop. The
    // last argument frees the delivery after it has run.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          finish(*static_cast<Delivery*>(data));
          return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
  }

  static void finish(Delivery& d) {
    const char* kind = d.answer.kind == ShellAnswer::Kind::Bytes  ? "bytes"
                       : d.answer.kind == ShellAnswer::Kind::Json ? "json"
                                                                  : "error";
    if (d.trace) {
      std::string line = "invoke " + d.command + " " + kind;
      // Byte answers of 512 bytes or more are traced by kind only, so a large file does not flood
      // the log; JSON and error texts are written in full whatever their length.
      if (d.answer.kind != ShellAnswer::Kind::Bytes || d.answer.data.size() < 512) line += " " + d.answer.data;
      d.trace(line);
    }
    // Copies the data, so the stream does not depend on the delivery, which is deleted right after
    // this function.
    GBytes* bytes = g_bytes_new(d.answer.data.data(), d.answer.data.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(d.answer.data.size()));
    const bool failed = d.answer.kind == ShellAnswer::Kind::Error;
    // A rejection travels as status 400 with its JSON text as the body; the x-folvane-reply header
    // below names the kind, which tells raw bytes from JSON and JSON from an error.
    webkit_uri_scheme_response_set_status(response, failed ? 400 : 200, failed ? "Bad Request" : "OK");
    const char* media_type = d.answer.kind == ShellAnswer::Kind::Bytes ? "application/octet-stream" : "application/json";
    webkit_uri_scheme_response_set_content_type(response, media_type);
    SoupMessageHeaders* headers = response_headers(media_type);
    soup_message_headers_append(headers, "x-folvane-reply", kind);
    soup_message_headers_append(headers, "cache-control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(d.request, response);
    // These drop only this function's own references; WebKit keeps the response, and through it
    // the stream and the bytes, until the body has been read.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
    // Gives back the reference taken in the constructor. Nothing here may touch the request after
    // this.
    g_object_unref(d.request);
  }

  WebKitURISchemeRequest* request_;
  std::string command_;
  std::function<void(const std::string&)> trace_;
  // Set by the first answer, or by the destructor when none came.
  std::atomic<bool> answered_{false};
};

// Answers at once on the main thread, inside WebKit's callback, so unlike SchemeResponder it needs
// no reference of its own on the request.
void finish_with_asset(WebKitURISchemeRequest* request, const ServedAsset& served) {
  GBytes* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.media_type.c_str());
  SoupMessageHeaders* headers = response_headers(served.media_type.c_str());
  // An empty policy means no header at all, not a header with an empty value.
  if (!served.content_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", served.content_policy.c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Reads the whole request body into memory, blocking until it ends. A request without a body gives
// an empty string, while nullopt stands for a read error or a body over the limit, so the caller
// can tell "no arguments" from "failed".
std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  // The stream comes with a reference that belongs to the caller, so each way out of the loop has
  // to release it.
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body;
  if (!stream) return body;
  char buffer[64 * 1024];
  for (;;) {
    GError* error = nullptr;
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
    if (n < 0) {
      g_clear_error(&error);
      g_object_unref(stream);
      return std::nullopt;
    }
    if (n == 0) break;
    body.append(buffer, static_cast<std::size_t>(n));
    // Tested after each piece, so memory use can pass the limit by at most one buffer of 64 KiB
    // before the read is given up.
    if (body.size() > kMaxBodyBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
  }
  g_object_unref(stream);
  return body;
}

// Returns nullopt on success and the reason on failure, the opposite of the usual reading of an
// optional. Anything put in options_.launch_uri must keep to this, since the opener commands turn
// a value into a rejection.
std::optional<std::string> launch_with_system(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return std::nullopt;
  std::string message = error ? error->message : "The system could not open it.";
  g_clear_error(&error);
  return message;
}

}  // namespace

// GTK and WebKit take plain C functions, so these are static and get the shell back from the
// pointer given at connection time. Being nested in WebShell lets them reach its private members.
struct WebShell::Callbacks {
  static void startup(GApplication* app, gpointer self) {
    static_cast<WebShell*>(self)->build_window(GTK_APPLICATION(app));
  }

  static int command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    // With this application flag the first process gets its own command line here as well; only
    // calls passed on from a later process go further.
    if (!g_application_command_line_get_is_remote(line)) return 0;  // our own start: setup took it
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> arguments;
    // Copied into strings because the array is freed on the next line.
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
    g_strfreev(argv);
    const gchar* cwd = g_application_command_line_get_cwd(line);
    self->trace("second-instance " + std::to_string(arguments.size()));
    // The folder is the one the other process was started in, which is needed to resolve relative
    // paths among its arguments; it may be unknown and is then passed as empty text.
    if (self->handlers_.second_instance) self->handlers_.second_instance(*self, std::move(arguments), cwd ? cwd : "");
    return 0;
  }

  static void scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<WebShell*>(self)->handle_scheme_request(request);
  }

  // Keeps the view on the program's own pages. TRUE means the decision was made here; FALSE leaves
  // it to WebKit's default handling.
  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The slash matters: without it, an address whose host merely begins with the same text as
      // the program's origin would match too.
      const std::string prefix = std::string(kAppOrigin) + "/";
      if (!uri || std::strncmp(uri, prefix.c_str(), prefix.size()) != 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  // Returning no view refuses window.open, next to the refusal of new-window actions in
  // decide_policy.
  static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    // Walks a copy of the list, because removing an entry changes the menu's own list under the
    // loop.
    GList* items = g_list_copy(webkit_context_menu_get_items(menu));
    for (GList* item = items; item; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      switch (webkit_context_menu_item_get_stock_action(entry)) {
        // Loading and history steps would take the page away from under the program, and the
        // others need a second window or the inspector.
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
          webkit_context_menu_remove(menu, entry);
          break;
        default:
          break;
      }
    }
    // Frees the copied list nodes only; the entries belong to the menu.
    g_list_free(items);
    // Drop separators that now stand first or twice in a row, then a last one.
    GList* remaining = g_list_copy(webkit_context_menu_get_items(menu));
    // Starts as true so that a leading separator counts as a repeated one. With Back, separator,
    // Copy, separator, Inspect, the first pass leaves separator, Copy, separator; this loop drops
    // the first, and the step after it drops the last.
    bool previous_was_separator = true;
    for (GList* item = remaining; item; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      const bool separator = webkit_context_menu_item_is_separator(entry);
      if (separator && previous_was_separator) webkit_context_menu_remove(menu, entry);
      else previous_was_separator = separator;
    }
    g_list_free(remaining);
    guint count = webkit_context_menu_get_n_items(menu);
    // One test is enough: the loop above leaves no two separators in a row, so at most one can
    // stand at the end.
    if (count > 0) {
      auto* last = webkit_context_menu_get_item_at_position(menu, count - 1);
      if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
    }
    return webkit_context_menu_get_n_items(menu) == 0;  // nothing left: no menu at all
  }

  static void process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    // With the page gone nobody could answer "close-requested"; clearing both lets delete_event
    // close the window straight away.
    self->page_alive_ = false;
    self->listeners_.clear();
    self->trace("web-process-terminated");
  }

  static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    // Acts at the very start of a load, before the new page's scripts can register anything;
    // clearing later could lose the new page's own listeners.
    if (event == WEBKIT_LOAD_STARTED) {
      self->listeners_.clear();  // a new page registers its own listeners
      self->page_alive_ = true;
    }
  }

  static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    // Asks the page only when it is alive and listening. Otherwise FALSE lets GTK destroy the
    // window, so a page that failed to load or crashed cannot keep it open.
    if (self->page_alive_ && self->page_has_listener("close-requested")) {
      self->emit("close-requested", "null");
      return TRUE;  // the page decides and destroys the window itself
    }
    return FALSE;
  }

  // The view is a child of the window and goes with it, so both pointers are cleared together.
  // Timers, idle calls and emit test them for null afterwards.
  static void window_destroyed(GtkWidget*, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    self->window_ = nullptr;
    self->view_ = nullptr;
  }

  // Files dragged in from other programs: the page gets their paths; drags inside the page
  // itself stay with WebKit.
  static bool has_uri_list(GdkDragContext* context) {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
      // The name is a fresh copy and must be freed, also when it matches, hence the comparison
      // before the free.
      gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(t->data));
      const bool match = g_strcmp0(name, "text/uri-list") == 0;
      g_free(name);
      if (match) return true;
    }
    return false;
  }

  // Builds the JSON for one "drag-drop" event. x and y are the widget coordinates GTK reports, not
  // multiplied by the scale factor.
  static std::string drag_payload(const char* type, int x, int y, const std::vector<std::string>& paths) {
    app_core::JsonValue::Array list;
    for (const auto& p : paths) list.emplace_back(p);
    app_core::JsonValue::Object position{{"x", x}, {"y", y}};
    app_core::JsonValue::Object payload{{"type", type}, {"position", std::move(position)}};
    // "enter" carries the list too, but drag_motion has no paths yet and passes an empty one; the
    // real paths come with "drop". "over" and "leave" have no "paths" member.
    if (std::strcmp(type, "drop") == 0 || std::strcmp(type, "enter") == 0) payload.emplace("paths", std::move(list));
    return json_text(app_core::JsonValue(std::move(payload)));
  }

  // Handles a drag when it comes from another program and offers a list of files. FALSE passes
  // anything else to WebKit's own drag handling; TRUE keeps WebKit out of it.
  static gboolean drag_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    if (gtk_drag_get_source_widget(context) != nullptr || !has_uri_list(context)) return FALSE;
    // The first motion is reported as "enter" and later ones as "over", so the flag is read before
    // it is set.
    self->emit("drag-drop", drag_payload(self->drag_inside_ ? "over" : "enter", x, y, {}));
    self->drag_inside_ = true;
    // Tells the source that a copy would be accepted here; without it the drop would be refused.
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
  }

  static void drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    if (gtk_drag_get_source_widget(context) != nullptr || !has_uri_list(context)) return;
    // GTK sends a leave before every drop too; the drop itself ends the hover state.
    if (self->drag_inside_) self->emit("drag-drop", drag_payload("leave", 0, 0, {}));
    self->drag_inside_ = false;
    // This signal has no return value to stop it with, so the emission is stopped by name to keep
    // WebKit's own handler from running on a drag it was never told about.
    g_signal_stop_emission_by_name(widget, "drag-leave");
  }

  // Only asks for the data. The paths arrive later in drag_data_received, which finishes the drag;
  // TRUE promises the source that this will happen.
  static gboolean drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (gtk_drag_get_source_widget(context) != nullptr || !has_uri_list(context)) return FALSE;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
  }

  static void drag_data_received(GtkWidget* widget, GdkDragContext* context, gint x, gint y, GtkSelectionData* data,
                                 guint, guint time, gpointer self_data) {
    auto* self = static_cast<WebShell*>(self_data);
    if (gtk_drag_get_source_widget(context) != nullptr || !has_uri_list(context)) return;
    std::vector<std::string> paths;
    if (const guchar* text = gtk_selection_data_get_data(data)) {
      const gint length = gtk_selection_data_get_length(data);
      // GTK reports a negative length when the transfer failed, so only a positive one is used as
      // a size.
      if (length > 0) paths = paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(text), length));
    }
    self->drag_inside_ = false;
    self->emit("drag-drop", drag_payload("drop", x, y, paths));
    // Reports success only when at least one path was understood. The FALSE says that the source
    // must not delete its files, as the drop is a copy.
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
  }

  // Shows the window if the page has not done so in time, so a page that fails early does not
  // leave an invisible program running. A window that is visible or already destroyed is left
  // alone.
  static gboolean show_later(gpointer data) {
    auto* self = static_cast<WebShell*>(data);
    if (self->window_ && !gtk_widget_get_visible(GTK_WIDGET(self->window_))) {
      self->trace("window shown by the fallback");
      gtk_widget_show(GTK_WIDGET(self->window_));
    }
    return G_SOURCE_REMOVE;
  }
};

WebShell::WebShell(AppContext context, ShellHandlers handlers, ShellOptions options)
    : context_(std::move(context)), handlers_(std::move(handlers)), options_(std::move(options)) {
  // A launcher given in the options is kept; filling in the default here means the opener commands
  // can call it without testing for null.
  if (!options_.launch_uri) options_.launch_uri = launch_with_system;
}

WebShell::~WebShell() {
  // app_ is unset when run was never called.
  if (app_) g_object_unref(app_);
}

void WebShell::trace(const std::string& line) const {
  if (options_.trace) options_.trace(line);
}

// Runs the program until its window closes and returns the reason when it could not run, or
// nullopt after a normal end.
std::optional<std::string> WebShell::run(int argc, char** argv) {
  app_ = gtk_application_new(options_.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "startup", G_CALLBACK(Callbacks::startup), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(Callbacks::command_line), this);

  // Before registering: registration runs the window's start-up, where GTK would end the
  // process itself on a missing display.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return std::string("cannot open display ") + (display ? display : "");
  }
  GError* error = nullptr;
  // In the first process this emits "startup", so build_window has finished before the call
  // returns. A later process finds the first one, builds no window, and g_application_run below
  // passes its arguments to the first one's command_line.
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    std::string message = error ? error->message : "the application could not be registered";
    g_clear_error(&error);
    return message;
  }
  const int status = g_application_run(G_APPLICATION(app_), argc, argv);
  if (status != 0) return "the shell ended with status " + std::to_string(status);
  return std::nullopt;
}

// The order counts: the scheme is registered on the web context before a view uses it, signals are
// connected before loading, and the load comes last.
void WebShell::build_window(GtkApplication* app) {
  const WindowSettings& settings = context_.window;

  const std::string data_dir = (options_.webview_data_dir / "data").string();
  const std::string cache_dir = (options_.webview_data_dir / "cache").string();
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  // The context keeps its own reference, and later the view does the same for the context and the
  // content manager, so the local references are dropped once handed over.
  g_object_unref(data_manager);
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), Callbacks::scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Lets pages of this scheme count as a secure origin, and the next line lets cross-origin style
  // requests be made to the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The top frame alone gets the bridge; a frame nested in the page does not have it.
  WebKitUserScript* bridge = webkit_user_script_new(kShellBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);

  WebKitSettings* web_settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(web_settings, settings.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(web_settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(web_settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(web_settings, FALSE);
  // With the test hook on, the page's console (script errors, refused loads) goes to standard output.
  webkit_settings_set_enable_write_console_messages_to_stdout(web_settings, options_.trace != nullptr);

  // WebKit wants parts from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
  GdkRGBA background{settings.background.red / 255.0, settings.background.green / 255.0,
                     settings.background.blue / 255.0, settings.background.alpha / 255.0};
  webkit_web_view_set_background_color(view_, &background);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(Callbacks::decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(Callbacks::create), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(Callbacks::context_menu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(Callbacks::process_terminated), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(Callbacks::load_changed), this);
  // Left unconnected, drags from outside fall to WebKit's own handling and no "drag-drop" event
  // comes from the shell.
  if (settings.file_drop) {
    g_signal_connect(view_, "drag-motion", G_CALLBACK(Callbacks::drag_motion), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(Callbacks::drag_leave), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(Callbacks::drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(Callbacks::drag_data_received), this);
  }

  set_default_window_icon(context_.window_icon);
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_widget_set_name(GTK_WIDGET(window_), settings.label.c_str());
  gtk_window_set_title(window_, settings.title.c_str());
  gtk_window_set_default_size(window_, settings.width, settings.height);
  GdkGeometry hints{};
  hints.min_width = settings.min_width;
  hints.min_height = settings.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window_, settings.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(window_, settings.resizable);
  gtk_window_set_decorated(window_, settings.decorations);
  gtk_window_set_deletable(window_, settings.closable);

  // The client area shows the canvas colour until the page paints.
  GtkCssProvider* css = gtk_css_provider_new();
  char rule[96];
  // With parts up to 255 the rule is 37 characters long, well inside the buffer. The alpha value
  // is left out, so the window itself is opaque.
  std::snprintf(rule, sizeof rule, "window { background-color: #%02x%02x%02x; }", settings.background.red,
                settings.background.green, settings.background.blue);
  gtk_css_provider_load_from_data(css, rule, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // The container takes over the view's first, floating reference; from here on the window owns
  // it.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(Callbacks::delete_event), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(Callbacks::window_destroyed), this);
  // When the settings keep the window hidden, it appears through the page's "show" command,
  // show_later or raise_main_window.
  if (settings.visible) gtk_widget_show(GTK_WIDGET(window_));

  // Runs once the window and view exist but before the page loads, so what setup prepares is ready
  // for the page's first command. The flag is set before the call, so setup cannot be entered
  // twice.
  if (handlers_.setup && !setup_done_) {
    setup_done_ = true;
    handlers_.setup(*this);
  }
  // The page setting has to begin with "/": the two parts are joined as they are, and
  // decide_policy refuses an address where the origin is not followed by a slash.
  const std::string page = std::string(kAppOrigin) + settings.page;
  webkit_web_view_load_uri(view_, page.c_str());
}

// There is one window, so an unknown label gives null, and so does the right label after the
// window was destroyed. Callers must test the result.
GtkWindow* WebShell::window(std::string_view label) const {
  return label == context_.window.label ? window_ : nullptr;
}

// The map is searched with find so that asking about an event does not create an entry for it.
bool WebShell::page_has_listener(const std::string& event) const {
  auto found = listeners_.find(event);
  return found != listeners_.end() && !found->second.empty();
}

// Sends an event to the page. payload_json must be finished JSON text, "null" when there is
// nothing to say. Main thread only, as it calls WebKit. After the window is gone the event is
// traced and dropped.
void WebShell::emit(const std::string& event, const std::string& payload_json) {
  trace("event " + event + " " + payload_json);
  if (!view_) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  // A fixed script: the event's name and payload travel as arguments, never as script text.
  static constexpr const char* kDeliver =
      "const bridge = window.__FOLVANE_SHELL__; return bridge ? bridge.deliver(name, payload) : false;";
  // Nobody waits for the outcome: the callback is null, so an event sent while the page has no
  // bridge is lost without a report.
  webkit_web_view_call_async_javascript_function(view_, kDeliver, -1, g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

void WebShell::show_main_window_later(unsigned seconds) {
  // The timer keeps a bare pointer to the shell and is not cancelled, so the shell has to outlive
  // the main loop's run.
  g_timeout_add_seconds(seconds, Callbacks::show_later, this);
}

// Brings the window back from being hidden, minimised or behind others, and does nothing once it
// has been destroyed.
void WebShell::raise_main_window() {
  if (!window_) return;
  gtk_window_deiconify(window_);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

// Entry point for each request of the scheme. Commands go through a responder and end as a JSON
// rejection when refused; other addresses are assets, where a refusal is a plain load error.
void WebShell::handle_scheme_request(void* raw_request) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(raw_request);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string origin_prefix = std::string(kAppOrigin) + "/";
  if (uri.rfind(origin_prefix, 0) != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Cuts off the origin but keeps the slash that follows it, so the target starts with "/" as
  // kInvokePrefix expects.
  const std::string target = uri.substr(kAppOrigin.size());
  const std::string path = request_path_of(target);
  const char* method = webkit_uri_scheme_request_get_http_method(request);

  if (target.rfind(kInvokePrefix, 0) == 0) {
    std::string command = percent_decoded(std::string_view(target).substr(kInvokePrefix.size()));
    // Drops a query or fragment, so "plugin:window|show?x=1" names the command
    // "plugin:window|show".
    if (auto query = command.find_first_of("?#"); query != std::string::npos) command.resize(query);
    // Created before the checks, so every return below ends in an answer, by the explicit call or,
    // failing that, by the responder's destructor.
    auto responder = std::make_shared<SchemeResponder>(request, command, options_.trace);
    // Commands come only from the program's own page in this window.
    WebKitWebView* from = webkit_uri_scheme_request_get_web_view(request);
    // The address is the view's current page, not the request's own; a view with no page yet
    // counts as not local.
    const char* page_uri = from ? webkit_web_view_get_uri(from) : nullptr;
    const bool local_page = page_uri && std::strncmp(page_uri, origin_prefix.c_str(), origin_prefix.size()) == 0;
    if (!method || std::strcmp(method, "POST") != 0) {
      responder->answer(ShellAnswer::rejection("Commands are sent with POST."));
      return;
    }
    // A request from any other view gets an empty label, so it cannot pass for the main window
    // when the permissions are checked.
    const CommandOrigin origin{from == view_ ? context_.window.label : std::string(), local_page};
    // Permission is decided before the body is read, so a refused command does not cost the memory
    // of its arguments.
    if (auto refusal = refuse_command(context_.permissions, command, origin)) {
      responder->answer(ShellAnswer::rejection(*refusal));
      return;
    }
    auto body = read_body(request);
    if (!body) {
      responder->answer(ShellAnswer::rejection("The command's arguments could not be read."));
      return;
    }
    route_invoke(command, std::move(*body), std::move(responder));
    return;
  }

  // A request with no method given is treated as a plain read here, while a command without one
  // was refused above.
  if (method && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "Method not allowed");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  finish_with_asset(request, serve_asset(*context_.assets, path));
}

// Splits commands by name: "plugin:" ones belong to the shell, the rest to the program's handler.
// That handler returns true once it has taken the command and may answer later from its copy of
// the responder; false means it does not know the name.
void WebShell::route_invoke(const std::string& command, std::string body, std::shared_ptr<InvokeResponder> responder) {
  if (command.rfind("plugin:", 0) == 0) {
    run_shell_command(command, body, responder);
    return;
  }
  if (handlers_.invoke && handlers_.invoke(command, std::move(body), responder)) return;
  responder->answer(ShellAnswer::rejection("Command " + command + " not found"));
}

void WebShell::run_shell_command(const std::string& command, const std::string& body,
                                 const std::shared_ptr<InvokeResponder>& responder) {
  // A command without arguments may come with an empty body, which is read as an empty object.
  // Other JSON, such as a list or a bare number, is rejected before any command looks for members.
  auto parsed = app_core::parse_json(body.empty() ? std::string_view("{}") : std::string_view(body));
  if (!parsed || !parsed.value().is_object()) {
    responder->answer(ShellAnswer::rejection("invalid args for command " + command + ": expected an object"));
    return;
  }
  const app_core::JsonValue& args = parsed.value();
  // The part after the prefix has the form group, bar, operation: "plugin:window|show" gives
  // "window|show", and further down the operation "show".
  const std::string name = command.substr(std::strlen("plugin:"));

  if (name.rfind("window|", 0) == 0) {
    // Without a label the command means the main window.
    const std::string label = text_member(args, "label", context_.window.label);
    GtkWindow* target = window(label);
    if (!target) {
      responder->answer(ShellAnswer::rejection("There is no window " + label + "."));
      return;
    }
    const std::string op = name.substr(std::strlen("window|"));
    auto yes_no = [&](bool value) { responder->answer(ShellAnswer::json(value ? "true" : "false")); };
    if (op == "show") {
      trace("window shown by the interface");
      gtk_widget_show(GTK_WIDGET(target));
      responder->answer(ShellAnswer::null());
    } else if (op == "set_focus") {
      gtk_window_present(target);
      responder->answer(ShellAnswer::null());
    } else if (op == "set_title") {
      gtk_window_set_title(target, text_member(args, "value").c_str());
      responder->answer(ShellAnswer::null());
    } else if (op == "destroy") {
      responder->answer(ShellAnswer::null());
      // After the answer has gone out: destroying the window ends the program.
      g_idle_add(
          [](gpointer data) -> gboolean {
            // Looked up again when the idle call runs, since the window may have gone in the
            // meantime. Unlike "close", this sends no delete-event, so the page is not asked
            // again.
            auto* self = static_cast<WebShell*>(data);
            if (self->window_) gtk_widget_destroy(GTK_WIDGET(self->window_));
            return G_SOURCE_REMOVE;
          },
          this);
    } else if (op == "close") {
      // Answered first because closing may end the program. The close itself goes through
      // delete_event, so a page listening for "close-requested" can still keep the window open.
      responder->answer(ShellAnswer::null());
      g_idle_add(
          [](gpointer data) -> gboolean {
            auto* self = static_cast<WebShell*>(data);
            if (self->window_) gtk_window_close(self->window_);
            return G_SOURCE_REMOVE;
          },
          this);
    } else if (op == "is_visible") {
      yes_no(gtk_widget_get_visible(GTK_WIDGET(target)));
    } else if (op == "is_focused") {
      yes_no(gtk_window_is_active(target));
    } else if (op == "is_maximized") {
      yes_no(gtk_window_is_maximized(target));
    } else if (op == "is_minimized") {
      // A window that was never realised has no GDK window yet and is reported as not minimised.
      GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(target));
      yes_no(gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED));
    } else if (op == "is_resizable") {
      yes_no(gtk_window_get_resizable(target));
    } else if (op == "is_decorated") {
      yes_no(gtk_window_get_decorated(target));
    } else if (op == "title") {
      responder->answer(ShellAnswer::json(json_text(app_core::JsonValue(gtk_window_get_title(target)))));
    } else if (op == "inner_size" || op == "outer_size") {
      int width = 0, height = 0;
      gtk_window_get_size(target, &width, &height);
      // GTK sizes are in logical units; the page gets device pixels. A window of 800 by 600 at
      // scale 2 is answered as 1600 by 1200.
      const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(target));
      responder->answer(ShellAnswer::json(
          json_text(app_core::JsonValue(app_core::JsonValue::Object{{"width", width * scale}, {"height", height * scale}}))));
    } else if (op == "scale_factor") {
      responder->answer(ShellAnswer::json(json_text(app_core::JsonValue(
          static_cast<double>(gtk_widget_get_scale_factor(GTK_WIDGET(target)))))));
    } else {
      responder->answer(ShellAnswer::rejection("Command " + command + " is not available in this program."));
    }
    return;
  }

  if (name == "event|listen" || name == "event|unlisten") {
    const std::string event = text_member(args, "event");
    const auto* id_member = args.find("id");
    // A missing id, or one that is not an unsigned number, becomes -1 and is rejected below
    // together with an empty event name.
    const long long id = id_member && id_member->is_unsigned() ? static_cast<long long>(id_member->as_unsigned()) : -1;
    if (event.empty() || id < 0) {
      responder->answer(ShellAnswer::rejection("invalid args for command " + command + ": needs event and id"));
      return;
    }
    auto& ids = listeners_[event];
    // Removing the id first makes a repeated listen harmless: with 3 and 5 registered, listening
    // again with 3 leaves 5 and 3, not a second 3. For unlisten this is the whole work.
    std::erase(ids, id);
    if (name == "event|listen") ids.push_back(id);
    // Drops the entry when its last id is gone, including one just created by unlistening from an
    // unknown event.
    if (ids.empty()) listeners_.erase(event);
    responder->answer(ShellAnswer::null());
    return;
  }
  if (name == "event|emit" || name == "event|emit_to") {
    const std::string event = text_member(args, "event");
    // "emit" and "emit_to" are served alike, as there is one page to deliver to. An event without
    // a payload is sent with "null", and one without a name is answered but not sent.
    const auto* payload = args.find("payload");
    responder->answer(ShellAnswer::null());
    if (!event.empty()) emit(event, payload ? json_text(*payload) : "null");
    return;
  }

  if (name == "app|name" || name == "app|version" || name == "app|identifier") {
    const std::string& value = name == "app|name"      ? context_.identity.product_name
                               : name == "app|version" ? context_.identity.version
                                                       : context_.identity.identifier;
    responder->answer(ShellAnswer::json(json_text(app_core::JsonValue(value))));
    return;
  }

  if (name == "opener|open_url") {
    const std::string url = text_member(args, "url");
    // The address is checked against the configured scope before the system sees it; what passes
    // is handed over unchanged.
    if (auto refusal = refuse_url(context_.permissions.opener_url_scope, url)) {
      responder->answer(ShellAnswer::rejection(*refusal));
      return;
    }
    auto failure = options_.launch_uri(url);
    responder->answer(failure ? ShellAnswer::rejection(*failure) : ShellAnswer::null());
    return;
  }
  if (name == "opener|open_path") {
    const std::string path = text_member(args, "path");
    if (auto refusal = refuse_folder(path)) {
      responder->answer(ShellAnswer::rejection(*refusal));
      return;
    }
    // Needs an absolute path and gives null for a relative one, which becomes the rejection text
    // on the next line.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    auto failure = uri ? options_.launch_uri(uri) : std::optional<std::string>("The folder's name cannot be used.");
    g_free(uri);
    responder->answer(failure ? ShellAnswer::rejection(*failure) : ShellAnswer::null());
    return;
  }
  if (name == "opener|reveal_item_in_dir") {
    const std::string path = text_member(args, "path");
    if (auto refusal = refuse_reveal(path)) {
      responder->answer(ShellAnswer::rejection(*refusal));
      return;
    }
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
      responder->answer(ShellAnswer::rejection("The file's name cannot be used."));
      return;
    }
    // The file manager's own interface selects the item; without one, open its folder.
    GError* error = nullptr;
    // Having no session bus is not an error for the page: the reason is dropped and the folder is
    // opened below instead. The error must be cleared, as the same variable is passed to the next
    // call.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    bool shown = false;
    if (bus) {
      const gchar* uris[] = {uri, nullptr};
      // Waits for the reply on the main thread, for at most 3000 ms. The flag keeps the bus from
      // starting a file manager for this call, so with none running the fallback takes over.
      GVariant* result = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr,
          &error);
      shown = result != nullptr;
      if (result) g_variant_unref(result);
      g_clear_error(&error);
      g_object_unref(bus);
    }
    // Freed only after the call, because uris points at it.
    g_free(uri);
    std::optional<std::string> failure;
    if (!shown) {
      // For "/data/notes/a.pdf" this is "/data/notes": the folder opens, but the file is not
      // selected.
      const std::filesystem::path parent = std::filesystem::path(path).parent_path();
      gchar* folder_uri = g_filename_to_uri(parent.c_str(), nullptr, nullptr);
      failure = folder_uri ? options_.launch_uri(folder_uri) : std::optional<std::string>("The folder cannot be opened.");
      g_free(folder_uri);
    }
    responder->answer(failure ? ShellAnswer::rejection(*failure) : ShellAnswer::null());
    return;
  }

  if (name == "dialog|open" || name == "dialog|save") {
    // The responder goes along with the request, so the answer is left to the dialog's code and
    // nothing may be answered here.
    show_file_chooser(window_, args, name == "dialog|save", responder);
    return;
  }

  if (name == "dialog|message") {
    show_message_box(window_, args, context_.identity.product_name, responder);
    return;
  }

  responder->answer(ShellAnswer::rejection("Command " + command + " is not available in this program."));
}

}  // namespace desktop
