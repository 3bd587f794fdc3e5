#pragma once
// What the development server accepts before it does anything: a loopback Host and, for
// commands, a JSON body.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace devserver {

// True for "127.0.0.1", "localhost" and "[::1]", with or without a port. Other names are
// refused so that a web page under a foreign name that resolves to this machine cannot talk
// to the server.
bool is_loopback_host(std::string_view host_header);

// True when the request names this machine everywhere it names a host: exactly one Host header,
// a loopback one, and a target whose host (set by an absolute-form target such as
// "GET http://evil.example/ HTTP/1.1") is a loopback one too. Two Host headers or a foreign
// absolute target would otherwise slip past a check of the first Host header alone.
bool is_loopback_request(const std::vector<std::string_view>& host_headers, std::string_view target_host);

// The largest request body read (a command with a pasted picture is a few MiB of JSON; parsing
// takes about forty times the body's size in memory).
inline constexpr std::uint64_t kMaxRequestBody = 32ull << 20;

enum class BodyVerdict { kRead, kTooLarge, kLengthRequired };

// Whether a body may be read, from its declared length (absent when the request gave none) and
// whether it is sent in chunks: a chunked body of unknown length is refused, as its size could
// only be learnt by reading it.
BodyVerdict body_verdict(std::optional<std::uint64_t> content_length, bool chunked);

// True for "application/json", any letter case, with or without parameters.
bool is_json_content_type(std::string_view content_type);

// The command name of "/api/<cmd>", or nothing for other paths and for an empty name.
std::optional<std::string_view> api_command_of(std::string_view path);

}  // namespace devserver
