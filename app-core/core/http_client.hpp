#pragma once
// The program's one HTTP client: a user agent, a total time-out per request, and limits that
// keep an answer from the network small and on HTTPS once it redirects.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace app_core {

struct HttpResponse {
  long status = 0;
  std::string body;
};

class HttpClient {
 public:
  struct Settings {
    std::string user_agent;
    // Zero: no time-out of our own.
    std::chrono::milliseconds total_timeout{0};
  };

  HttpClient();  // the client's plain defaults
  explicit HttpClient(Settings settings);

  // A GET of the address. Nothing when no final answer arrived (no connection, TLS failure,
  // time-out, a redirect off HTTPS, a body above max_body bytes). The body is read only for
  // statuses 200 to 299.
  std::optional<HttpResponse> get(const std::string& address, size_t max_body) const;

  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
};

// "Folvane/1.0.0" with a total time-out of 10 seconds.
HttpClient make_product_http_client();

}  // namespace app_core
