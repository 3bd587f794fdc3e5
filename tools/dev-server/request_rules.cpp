/*
 * Decides from string views and numbers alone whether a request is acceptable, keeping no state
 * between calls. The host checks build on each other: the whole-request check runs the single-host
 * parser on the lone Host header, then on the target's host.
 */
#include "dev-server/request_rules.hpp"

#include <cctype>

namespace devserver {

namespace {
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because std::tolower is undefined for negative values other than EOF,
    // which a plain char can hold.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
}  // namespace

bool is_loopback_host(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay in the name, so "[::1]:1431" splits into "[::1]" and "1431".
    name = host.substr(0, close + 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
    // Empty text passes all_digits, so "localhost:" has to be refused here.
    if (port.empty()) return false;
  }
  if (!all_digits(port)) return false;
  return name == "127.0.0.1" || equal_ignoring_case(name, "localhost") || name == "[::1]";
}

bool is_loopback_request(const std::vector<std::string_view>& host_headers, std::string_view target_host) {
  if (host_headers.size() != 1 || !is_loopback_host(host_headers.front())) return false;
  // The target's host comes without brackets and port ("::1", "127.0.0.1").
  if (target_host == "::1") return true;
  // The colon test comes first because is_loopback_host would split "localhost:80" and accept it.
  return target_host.find(':') == std::string_view::npos && is_loopback_host(target_host);
}

BodyVerdict body_verdict(std::optional<std::uint64_t> content_length, bool chunked) {
  if (content_length) return *content_length > kMaxRequestBody ? BodyVerdict::kTooLarge : BodyVerdict::kRead;
  return chunked ? BodyVerdict::kLengthRequired : BodyVerdict::kRead;
}

bool is_json_content_type(std::string_view content_type) {
  const auto semicolon = content_type.find(';');
  // Without a semicolon, find gives npos and substr takes the whole text.
  std::string_view type = content_type.substr(0, semicolon);
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
  return equal_ignoring_case(type, "application/json");
}

std::optional<std::string_view> api_command_of(std::string_view path) {
  constexpr std::string_view prefix = "/api/";
  if (!path.starts_with(prefix)) return std::nullopt;
  const std::string_view name = path.substr(prefix.size());
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  // This view points into path's characters and must not outlive them.
  return name;
}

}  // namespace devserver
