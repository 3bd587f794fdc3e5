#pragma once
// The undo root under the system's temporary folder, one folder per open document in it
// ("{process id}-{document id}"), and the sweep of folders that earlier runs left behind.

#include <chrono>
#include <filesystem>
#include <string>

namespace pdf_engine {

// The system's temporary folder, then "Folvane", then "undo".
std::filesystem::path undo_folder_path();

// The undo folder of one document of this process.
std::filesystem::path document_undo_folder(const std::string& document_id);

// Deletes the folder and its contents if present, ignoring any failure.
void drop_undo_folder(const std::filesystem::path& folder);

// Deletes other processes' folders untouched for over an hour, silently.
void sweep_undo_folders(const std::filesystem::path& root);
void sweep_undo_folders(const std::filesystem::path& root,
                        std::chrono::system_clock::time_point now);

}  // namespace pdf_engine
