/*
 * Performs one blocking GET per call through libcurl and returns the status with a body of limited
 * size. Each call makes its own easy handle and a buffer on the stack, which collect_body fills
 * while curl_easy_perform runs. The outcome is then judged from curl's result code, the response
 * status and the buffer's refused flag together.
 */
#include "core/http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "core/product_facts.hpp"

namespace app_core {

namespace {

// Both constructors come through here, so curl's global state is ready before get makes a handle;
// call_once makes concurrent constructors wait for the single run.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct BodyBuffer {
  CURL* curl;
  std::string body;
  size_t max_body;
  bool refused = false;
};

// Returning a count other than the bytes handed over makes curl abort with a write error, so 0
// refuses the body. With max_body 10 and 8 bytes held, 2 more are kept and 3 more end the
// transfer.
size_t collect_body(char* data, size_t size, size_t count, void* user) {
  auto* buffer = static_cast<BodyBuffer*>(user);
  size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(buffer->curl, CURLINFO_RESPONSE_CODE, &status);
  // Only a successful answer's body is of use; stop reading anything else, and anything big.
  if (status < 200 || status > 299 || buffer->body.size() + bytes > buffer->max_body) {
    buffer->refused = true;
    return 0;
  }
  buffer->body.append(data, bytes);
  return bytes;
}

}  // namespace

HttpClient::HttpClient() { init_curl_once(); }

HttpClient::HttpClient(Settings settings) : settings_(std::move(settings)) { init_curl_once(); }

std::optional<HttpResponse> HttpClient::get(const std::string& address, size_t max_body) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return std::nullopt;
  CURL* handle = curl.get();
  BodyBuffer buffer{handle, {}, max_body};
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  // Signals belong to the whole process, so curl must not use them for time-outs while other
  // threads run.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed only onto HTTPS.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  if (!settings_.user_agent.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  }
  if (settings_.total_timeout.count() > 0) {
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
  }
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &buffer);

  CURLcode result = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A 404 with a body lands here because collect_body refused it, and still yields its status. An
  // oversized 200 is refused too but gives nullopt, so a cut body is not passed on.
  if (result != CURLE_OK) {
    // A refused body of an unsuccessful answer still tells its status.
    if (buffer.refused && (status < 200 || status > 299) && status != 0) return HttpResponse{status, {}};
    return std::nullopt;
  }
  return HttpResponse{status, std::move(buffer.body)};
}

HttpClient make_product_http_client() {
  HttpClient::Settings settings;
  settings.user_agent = std::string(product_name) + "/" + std::string(product_version);
  settings.total_timeout = std::chrono::seconds(10);
  return HttpClient(std::move(settings));
}

}  // namespace app_core
