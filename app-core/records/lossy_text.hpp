#pragma once
// Text for the interface from bytes that may not be valid UTF-8 (file paths, font names).

#include <filesystem>
#include <string>
#include <string_view>

namespace app_core {

// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path as reply text; bytes that do not decode become U+FFFD.
std::string path_text(const std::filesystem::path& path);

// True when the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace app_core
