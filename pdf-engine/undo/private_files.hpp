#pragma once
// Folders and files that only this user may see. Undo snapshots are whole documents, written
// without their password, so they never go through a link or into a folder someone else owns.

#include <filesystem>
#include <vector>

#include "engine/engine_error.hpp"

namespace pdf_engine {

// Makes the folder and every missing parent with mode 0700. Folders below the system's
// temporary folder that exist already must be real folders (not links) of this user; they are
// narrowed to 0700. Fails with "Could not create {}" naming `folder`.
EngineResult<void> make_private_folders(const std::filesystem::path& folder);

// Whether the path is a folder (not a link) that belongs to this user.
bool is_own_folder(const std::filesystem::path& folder);

// Writes the bytes as a new file of mode 0600, replacing a file of that name; never follows a
// link. Fails with "Could not write {}".
EngineResult<void> write_private_file(const std::filesystem::path& file,
                                      const std::vector<unsigned char>& bytes);

// Reads a whole file without following a link; fails with the system's error number.
app_core::Expected<std::vector<unsigned char>, int> read_file_no_follow(
    const std::filesystem::path& file);

}  // namespace pdf_engine
