#pragma once
// Reading a whole file the engine was asked to open. Only regular files are read: a device
// (/dev/zero, /dev/urandom) never ends and a named pipe blocks, either of which would freeze the
// engine thread and every document on it. A path with a NUL character is refused before it
// reaches the system, which would silently cut it there and name another file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"

namespace pdf_engine {

// Whether the path holds a NUL character (no file can be named by it).
bool path_has_nul(const std::filesystem::path& path);

// What to say when a file is refused; `reason` is a short clause ("it is not a regular file").
using RefusalSentence = EngineError (*)(const std::filesystem::path& path, const std::string& reason);

struct RegularFileRule {
  std::uint64_t max_bytes;
  const char* too_large_reason;  // the clause for a file larger than max_bytes
  RefusalSentence refuse;
};

// The whole file when it is a regular file within the rule's size; otherwise the rule's sentence
// (or the system's error for a file that cannot be opened or read).
EngineResult<std::vector<unsigned char>> read_regular_file(const std::filesystem::path& path,
                                                           const RegularFileRule& rule);

// "Could not read {path}: {reason}".
EngineError file_read_refusal(const std::filesystem::path& path, const std::string& reason);

}  // namespace pdf_engine
