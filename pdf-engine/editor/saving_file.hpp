#pragma once
// Writing a whole file beside its target and putting it in place by one rename, so that a failed
// save leaves the target as it was. The file has no name while it is written (where the file
// system allows), so a save that is killed leaves nothing behind; once complete it is named
// "{name}.saving" and renamed over the target.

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

// Writes the content, flushes it to disk, renames it over the target and flushes the folder. The
// saved file keeps the permission bits of the file it replaces. On any failure nothing new is
// left beside the target, the target is untouched, and the sentence names the target.
EngineResult<void> save_through_saving_file(const std::filesystem::path& target,
                                            const ContentWriter& write_content);

// What a failed write says, given the target and the system's error: for a file that could not
// be written, and for one that could not be put in place of the target.
struct WriteFailureSentences {
  EngineError (*not_written)(const std::filesystem::path& target, int error_number);
  EngineError (*not_put_in_place)(const std::filesystem::path& target, int error_number);
};

// The same for any file, with the caller's sentences.
EngineResult<void> write_through_saving_file(const std::filesystem::path& target,
                                             const ContentWriter& write_content,
                                             const WriteFailureSentences& sentences);

}  // namespace pdf_engine
