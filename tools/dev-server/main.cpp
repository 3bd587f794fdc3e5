// folvane-dev-server [--port N]: the interface and the real dispatcher over HTTP on 127.0.0.1,
// for the interface's development mode and the browser tests. Not part of the program.
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_serving.hpp"
#include "core/app_core.hpp"
#include "core/data_folder.hpp"
#include "core/dispatcher.hpp"
#include "core/logging.hpp"
#include "core/task_pool.hpp"
#include "dev-server/request_rules.hpp"
#include "engine/log_target.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "shell/pdf_library_choice.hpp"

namespace desktop {
// Returned by reference, and main keeps only the address, so the table must stay alive for as long
// as requests are served.
const AssetTable& dev_asset_table();
}

namespace {

constexpr unsigned kDefaultPort = 1431;

// Calls waiting on the engine at once before further ones queue for a thread.
constexpr size_t kMaxCallThreads = 32;

// One instance lives in main. The request handler gets its address and each worker task holds a
// reference to it, so it must outlive both. Workers use core, while assets is read on the main
// loop's thread; main sets both before the loop starts.
struct Server {
  std::shared_ptr<app_core::AppCore> core;
  app_core::TaskPool workers{"api-call", kMaxCallThreads};
  const desktop::AssetTable* assets = nullptr;
};

// The text is copied into the response, so callers may pass a temporary string.
void answer_text(SoupServerMessage* message, unsigned status, const std::string& text) {
  soup_server_message_set_status(message, status, nullptr);
  soup_server_message_set_response(message, "text/plain; charset=utf-8", SOUP_MEMORY_COPY, text.data(), text.size());
}

// Carries one command's answer from a worker to the main loop. run_command allocates it with a
// reference to the message, the worker fills it in, and finish_call drops the reference and
// deletes it. The threads take turns and never share it at the same moment.
struct PendingCall {
  SoupServerMessage* message;
  unsigned status;
  std::string content_type;
  std::string body;
  // Set by the worker once the answer is written. GLib's hand-off to the main loop orders the
  // two threads already, but with futexes ThreadSanitizer cannot see; this pair it can.
  std::atomic<bool> answered{false};
};

// Answers a paused message on the main loop's thread.
gboolean finish_call(gpointer data) {
  auto* call = static_cast<PendingCall*>(data);
  (void)call->answered.load(std::memory_order_acquire);
  soup_server_message_set_status(call->message, call->status, nullptr);
  soup_message_headers_replace(soup_server_message_get_response_headers(call->message), "Cache-Control", "no-store");
  soup_server_message_set_response(call->message, call->content_type.c_str(), SOUP_MEMORY_COPY, call->body.data(),
                                   call->body.size());
  // Unpausing lets libsoup send the answer, so status, headers and body must be in place by now.
  // The reference taken in run_command is dropped only afterwards.
  soup_server_message_unpause(call->message);
  g_object_unref(call->message);
  delete call;
  // The source must not run again, because the call it would read has just been deleted.
  return G_SOURCE_REMOVE;
}

void spawn_call(Server& server, PendingCall* call, std::string command, app_core::JsonValue args);

// Runs on the main loop's thread and returns before the command is done. Once the message is
// paused, exactly one finish_call must follow: from the worker, or from the catch below when the
// task could not be queued.
void run_command(Server& server, SoupServerMessage* message, std::string command) {
  SoupMessageBody* request_body = soup_server_message_get_request_body(message);
  GBytes* flat = soup_message_body_flatten(request_body);
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(flat, &size));
  // The bytes are copied out before the GBytes is released. With an empty body the data pointer
  // may be null, so the string is then built without it.
  std::string body = size ? std::string(data, size) : std::string();
  g_bytes_unref(flat);

  auto parsed = app_core::parse_json(body);
  // Checked before the pause, so a bad body can be answered directly, with nothing to resume.
  if (!parsed) {
    answer_text(message, 400, "The request's body is not JSON: " + parsed.error());
    return;
  }
  // Without the pause libsoup would send a response as soon as the handler returns, before the
  // worker has set one.
  soup_server_message_pause(message);
  // The extra reference keeps the message valid even if the client disconnects while the command
  // runs. The 500 is a placeholder that the worker or the catch replaces; the text type stays for
  // error sentences.
  auto* call = new PendingCall{SOUP_SERVER_MESSAGE(g_object_ref(message)), 500, "text/plain; charset=utf-8", {}};
  try {
    spawn_call(server, call, std::move(command), std::move(parsed.value()));
  } catch (const std::exception&) {
    // No thread could be made (or queued): the call is answered, never the process aborted.
    call->status = 503;
    call->body = "The server cannot take this call now; try again.";
    // Called directly, as this is already the main loop's thread. It frees the call, so a throw
    // from spawn_call has to mean that the task will not run.
    finish_call(call);
  }
}

void spawn_call(Server& server, PendingCall* call, std::string command, app_core::JsonValue args) {
  // The lambda is mutable so that the parsed arguments can be moved on into the dispatcher instead
  // of copied.
  server.workers.spawn([&server, call, command = std::move(command),
                        args = std::move(args)](std::uint64_t) mutable {
    app_core::Reply reply = app_core::dispatch_command(*server.core, command, std::move(args));
    if (reply.is_json()) {
      call->status = 200;
      call->content_type = "application/json";
      call->body = app_core::write_json(reply.json_value());
    } else if (reply.is_bytes()) {
      call->status = 200;
      call->content_type = "image/png";
      // The string serves as a byte buffer here. finish_call passes its size explicitly, so zero
      // bytes inside an image do not cut it short.
      call->body.assign(reply.byte_data().begin(), reply.byte_data().end());
    } else {
      call->status = 400;
      call->body = reply.error_sentence();
    }
    call->answered.store(true, std::memory_order_release);
    // While g_main_loop_run owns the default context, this queues finish_call for that thread
    // instead of running it here. The worker must not touch the call afterwards, since it may
    // already be deleted.
    g_main_context_invoke(nullptr, finish_call, call);
  });
}

// Gathers every Host header, not just the first, so the loopback check sees duplicates too. The
// views point into the message's headers and hold only while those stay unchanged.
void collect_host(const char* name, const char* value, gpointer data) {
  if (g_ascii_strcasecmp(name, "Host") == 0) static_cast<std::vector<std::string_view>*>(data)->push_back(value);
}

// Answers without reading the body and closes the connection: libsoup reads a request's whole
// body into memory before it sends any answer, even one set before the body.
void refuse_body(SoupServerMessage* message, const char* status_line, const std::string& sentence) {
  // Taking the connection from libsoup stops it from reading the body or writing a response, and
  // leaves this function to close and release it.
  GIOStream* connection = soup_server_message_steal_connection(message);
  if (connection == nullptr) return;
  // libsoup no longer frames the answer, so it is written out by hand. Content-Length counts the
  // sentence's bytes: 42 for "The request's body needs a Content-Length."
  const std::string answer = std::string("HTTP/1.1 ") + status_line +
                             "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                             std::to_string(sentence.size()) + "\r\nConnection: close\r\n\r\n" + sentence;
  GOutputStream* out = g_io_stream_get_output_stream(connection);
  g_output_stream_write_all(out, answer.data(), answer.size(), nullptr, nullptr, nullptr);
  g_io_stream_close(connection, nullptr, nullptr);
  g_object_unref(connection);
}

// Runs when a request's headers are read, before its body: a status set here answers at once and
// the body is never read.
void check_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
  // Every connection ends with its answer: libsoup 3.2 keeps a keep-alive connection that the
  // client closed open for good, so kept connections would use up the descriptors.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
  std::vector<std::string_view> hosts;
  soup_message_headers_foreach(request_headers, collect_host, &hosts);
  const char* target_host = g_uri_get_host(soup_server_message_get_uri(message));
  // Judged before the body's size, so an oversized request for another host gets 403, not 413.
  if (!devserver::is_loopback_request(hosts, target_host ? target_host : "")) {
    answer_text(message, 403, "Only requests to 127.0.0.1 or localhost are served.");
    return;
  }
  const SoupEncoding encoding = soup_message_headers_get_encoding(request_headers);
  // Stays empty unless a length was declared. A plain GET thus gives no length and not chunked,
  // which keeps it apart from a chunked body of unknown size.
  std::optional<std::uint64_t> length;
  if (encoding == SOUP_ENCODING_CONTENT_LENGTH) {
    length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(request_headers));
  }
  switch (devserver::body_verdict(length, encoding == SOUP_ENCODING_CHUNKED)) {
    case devserver::BodyVerdict::kTooLarge:
      refuse_body(message, "413 Payload Too Large", "The request's body is larger than the 32 MiB this server reads.");
      return;
    case devserver::BodyVerdict::kLengthRequired:
      refuse_body(message, "411 Length Required", "The request's body needs a Content-Length.");
      return;
    // No status is set, so libsoup goes on to read the body and then calls handle_request.
    case devserver::BodyVerdict::kRead: return;
  }
}

void handle_request(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer data) {
  auto& server = *static_cast<Server*>(data);
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(message);
  const char* method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  const std::string raw_path = g_uri_get_path(uri);
  const std::string path = desktop::request_path_of(raw_path);

  // Command paths are settled entirely in this block and never fall through to the assets. The
  // method is checked before the content type, so a GET without one gets 405, not 415.
  if (auto command = devserver::api_command_of(path)) {
    if (g_strcmp0(method, "POST") != 0) {
      soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", "POST");
      answer_text(message, 405, "Commands are sent with POST.");
      return;
    }
    const char* content_type = soup_message_headers_get_one(request_headers, "Content-Type");
    if (!content_type || !devserver::is_json_content_type(content_type)) {
      answer_text(message, 415, "Commands are sent as application/json.");
      return;
    }
    // The message is paused or already answered when this returns, so nothing more may be set on
    // it here.
    run_command(server, message, std::string(*command));
    return;
  }
  if (g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0) {
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Allow", "GET, HEAD");
    answer_text(message, 405, "Only GET and HEAD are served here.");
    return;
  }
  const desktop::ServedAsset served = desktop::serve_asset(*server.assets, path);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
  if (!served.content_policy.empty()) {
    soup_message_headers_replace(headers, "Content-Security-Policy", served.content_policy.c_str());
  }
  soup_message_headers_replace(headers, "X-Content-Type-Options", "nosniff");
  // A browser may keep the asset but must revalidate it before use, unlike command answers, which
  // are marked no-store.
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  soup_server_message_set_status(message, static_cast<guint>(served.status), nullptr);
  // Copied, because served is destroyed when this function returns.
  soup_server_message_set_response(message, served.media_type.c_str(), SOUP_MEMORY_COPY, served.body.data(),
                                   served.body.size());
}

// Leaves port untouched when no option is given, so the caller's default stands. If the option is
// repeated the last value wins; an unknown argument or a missing number fails.
bool parse_port(int argc, char** argv, unsigned& port) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(argv[++i], &end, 10);
      // strtoul alone is too lenient: it stops at the x in "80x", reads an empty string as 0 and
      // wraps negative numbers around. Each needs its own test. A number too big for the type
      // comes back as the maximum and fails the range test.
      if (!end || *end != '\0' || value > 65535 || argv[i][0] == '\0' || argv[i][0] == '-') return false;
      port = static_cast<unsigned>(value);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned port = kDefaultPort;
  if (!parse_port(argc, argv, port)) {
    std::cerr << "usage: folvane-dev-server [--port N]   (N from 0 to 65535; 0 picks a free port)\n";
    return 2;
  }

  const std::filesystem::path data_dir = app_core::choose_data_folder();
  app_core::make_private_folders(data_dir);
  app_core::init_logging(data_dir);
  const auto executable = desktop::executable_path();
  const desktop::PdfLibrarySearch search = desktop::search_pdf_library(
      desktop::resources_folder(executable), executable, desktop::build_tree_pdf_library_dir());
  const std::filesystem::path library = search.chosen();
  pdf_engine::log_target("quillfold_lib")->info("PDF engine: {}", library.string());
  // A failed search is reported but does not stop the start; the chosen path is still handed to
  // the core.
  if (!search.found) {
    pdf_engine::log_target("quillfold_lib")->warn("{}", search.not_found_text());
    std::fprintf(stderr, "folvane-dev-server: %s\n", search.not_found_text().c_str());
  }

  Server server;
  server.core = app_core::new_app_core(library, data_dir);
  server.assets = &desktop::dev_asset_table();

  SoupServer* soup = soup_server_new("server-header", "folvane-dev-server", nullptr);
  // The early handler runs once the headers are in, the normal one after the body. A null path
  // registers each for all paths.
  soup_server_add_early_handler(soup, nullptr, check_request, &server, nullptr);
  soup_server_add_handler(soup, nullptr, handle_request, &server, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(soup, port, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::cerr << "folvane-dev-server: cannot listen on 127.0.0.1:" << port << ": "
              << (error ? error->message : "unknown error") << "\n";
    g_clear_error(&error);
    g_object_unref(soup);
    return 1;
  }
  GSList* uris = soup_server_get_uris(soup);
  // With --port 0 the system picks the port, so the real number has to be read back from the
  // listening address.
  const unsigned bound = uris ? static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data))) : port;
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  std::printf("Folvane development server on http://127.0.0.1:%u/\n", bound);
  // Said on the terminal too (after the address, which scripts read first): a sanitizer build
  // must be seen to run its own library.
  std::printf("PDF engine: %s\n", library.c_str());
  // Output to a pipe is buffered in full, so without this flush a script waiting for the address
  // would not see it while the loop runs.
  std::fflush(stdout);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The plus turns the lambda into the plain function pointer GLib takes. GLib calls it from the
  // main loop rather than inside the signal handler, so quitting the loop here is allowed.
  auto quit = +[](gpointer data) -> gboolean {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  };
  g_unix_signal_add(SIGTERM, quit, loop);
  g_unix_signal_add(SIGINT, quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  soup_server_disconnect(soup);
  g_object_unref(soup);
  // Calls still waiting on the engine are not awaited: the process ends here.
  std::fflush(stdout);
  // Skips destructors, including that of the Server that running tasks still refer to. It need not
  // flush stdio either, hence the flush just before.
  std::_Exit(0);
}
