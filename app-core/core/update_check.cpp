/*
 * Fetches a manifest from the site, compares its version with product_version and builds the JSON
 * reply. update_check passes the body, or null after a failed request, to update_reply_for, which
 * answers "not available" unless the text is an object with a newer version. Versions are compared
 * as lists of numbers, and a piece that is no number counts as 0.
 */
#include "core/update_check.hpp"

#include "core/command_preparation.hpp"
#include "core/product_facts.hpp"
#include "records/json_parse.hpp"

namespace app_core {

namespace {

// The manifest is a few hundred bytes; anything near this is not ours.
constexpr size_t manifest_limit = 1 << 20;

// One leading plus is accepted: "+2" is 2, but "++2" meets a second sign and gives 0.
std::uint64_t piece_value(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps. 18446744073709551615 still passes; with a
    // last digit of 6 the result is 0.
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::vector<std::uint64_t> version_parts(std::string_view version) {
  std::string_view text = trim_white_space(version);
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  std::vector<std::uint64_t> parts;
  size_t start = 0;
  // Runs one step past the last character so that the end closes the last piece. An empty text
  // therefore gives a single 0, and "1..2" gives 1, 0, 2.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.' || text[i] == '-') {
      parts.push_back(piece_value(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

bool version_is_newer(std::string_view candidate, std::string_view current) {
  std::vector<std::uint64_t> a = version_parts(candidate);
  std::vector<std::uint64_t> b = version_parts(current);
  size_t length = std::max(a.size(), b.size());
  for (size_t i = 0; i < length; ++i) {
    std::uint64_t x = i < a.size() ? a[i] : 0;
    std::uint64_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

JsonValue update_reply_for(const std::string* manifest_text, std::string_view site) {
  JsonValue::Object none{{"available", false}};
  if (manifest_text == nullptr) return none;
  auto manifest = parse_json(*manifest_text);
  if (!manifest || !manifest->is_object()) return none;
  const JsonValue* version = manifest->find("version");
  if (version == nullptr || !version->is_string() || version->as_string().empty()) return none;
  if (!version_is_newer(version->as_string(), product_version)) return none;

  // Only an HTTPS address goes on to the interface, which opens it.
  const JsonValue* url = manifest->find("url");
  std::string address(site);
  if (url != nullptr && url->is_string() && url->as_string().starts_with("https://")) {
    address = url->as_string();
  }
  const JsonValue* notes = manifest->find("notes");
  // The version is passed on as published, with its spaces and leading "v" kept.
  return JsonValue::Object{
      {"available", true},
      {"notes", notes != nullptr && notes->is_string() ? notes->as_string() : std::string()},
      {"url", address},
      {"version", version->as_string()},
  };
}

JsonValue update_check(const HttpClient& client, std::string_view site) {
  auto response = client.get(std::string(site) + "/latest.json", manifest_limit);
  if (!response || response->status < 200 || response->status > 299) {
    return update_reply_for(nullptr, site);
  }
  return update_reply_for(&response->body, site);
}

}  // namespace app_core
