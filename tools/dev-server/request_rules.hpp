#pragma once
// What the development server accepts before it does anything: a loopback Host and, for
// commands, a JSON body.

#include <optional>
#include <string_view>

namespace devserver {

// True for "127.0.0.1", "localhost" and "[::1]", with or without a port. Other names are
// refused so that a web page under a foreign name that resolves to this machine cannot talk
// to the server.
bool is_loopback_host(std::string_view host_header);

// True for "application/json", any letter case, with or without parameters.
bool is_json_content_type(std::string_view content_type);

// The command name of "/api/<cmd>", or nothing for other paths and for an empty name.
std::optional<std::string_view> api_command_of(std::string_view path);

}  // namespace devserver
