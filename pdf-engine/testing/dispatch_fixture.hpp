#pragma once
// Commands through the real dispatcher, its engine thread and the real PDF library, for the
// engine's end-to-end tests.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/app_core.hpp"
#include "records/reply.hpp"

namespace pdf_engine::testing {

// Dispatches the command with its arguments given as JSON text.
app_core::Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args);

// The reply as text: its JSON, "error: " and the sentence, or "bytes".
std::string reply_text(const app_core::Reply& reply);

// A path as a JSON string, quotes included.
std::string json_path(const std::filesystem::path& path);

}  // namespace pdf_engine::testing
