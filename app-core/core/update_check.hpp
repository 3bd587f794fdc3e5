#pragma once
// Asks the product's web site whether a newer version than this one has been published.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/http_client.hpp"
#include "records/json_value.hpp"

namespace app_core {

// The numbers of a version text: trimmed, leading "v"s removed, split at "." and "-", each
// piece a number or 0.
std::vector<std::uint64_t> version_parts(std::string_view version);

bool version_is_newer(std::string_view candidate, std::string_view current);

// The reply for a manifest text (absent when nothing usable arrived): {"available": false}, or
// {"available": true, "notes", "url", "version"}.
JsonValue update_reply_for(const std::string* manifest_text, std::string_view site);

// Fetches site + "/latest.json" and answers as update_reply_for; never fails.
JsonValue update_check(const HttpClient& client, std::string_view site);

}  // namespace app_core
