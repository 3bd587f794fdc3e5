#pragma once
// Writing a whole file through a temporary "{name}.saving" beside it and one rename, so that a
// failed save leaves the target as it was.

#include <cstddef>
#include <filesystem>
#include <functional>

#include "engine/engine_error.hpp"

namespace pdf_engine {

// Takes one block of the file; false when it could not be written.
using BlockSink = std::function<bool(const void* data, size_t size)>;
// Produces the file's content through the sink; fails with its own sentence.
using ContentWriter = std::function<EngineResult<void>(const BlockSink& sink)>;

// The opened file's stem with " (edited).pdf", then " (edited 2).pdf" and so on: the first
// name that is not taken, beside the opened file.
std::filesystem::path default_save_path(const std::filesystem::path& opened);

// The target's file name with ".saving" added, in the target's folder.
std::filesystem::path saving_path_for(const std::filesystem::path& target);

// Writes the content to the ".saving" file, flushes it to disk, renames it over the target and
// flushes the folder. The saved file keeps the permission bits of the file it replaces. On any
// failure the ".saving" file is removed and the target is untouched.
EngineResult<void> save_through_saving_file(const std::filesystem::path& target,
                                            const ContentWriter& write_content);

}  // namespace pdf_engine
