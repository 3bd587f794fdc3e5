#pragma once
// PDF paths from the command line and from second launches wait here until the interface asks
// for them with open_requests.

#include <filesystem>
#include <string>
#include <vector>

#include "core/app_core.hpp"

namespace app_core {

// The arguments past argv[0] that are not options (no leading "-"), as given.
std::vector<std::filesystem::path> file_arguments(const std::vector<std::string>& command_line);

// A second launch's file arguments; relative ones are taken from that launch's working folder.
std::vector<std::filesystem::path> second_launch_paths(const std::vector<std::string>& command_line,
                                                       const std::filesystem::path& working_folder);

// Admits, in order, each path that has the extension "pdf" (any letter case), names an existing
// file (links followed, not a folder), and is not queued yet. Others are dropped silently.
void queue_open_requests(AppCore& core, std::vector<std::filesystem::path> paths);

// Takes the whole queue, leaving it empty; the paths as display text, oldest first.
std::vector<std::string> take_open_requests(AppCore& core);

// Whether the file name's extension is "pdf" in any letter case.
bool has_pdf_extension(const std::filesystem::path& path);

// Equal component by component: repeated separators, inner "." and a trailing separator do
// not matter; letter case does.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace app_core
