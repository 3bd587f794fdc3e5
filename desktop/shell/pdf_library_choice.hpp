#pragma once
// Which PDF library file the engine loads: the resources folder's copy, then the one beside the
// program, else the build tree's copy (taken untested; the engine reports it missing).

#include <filesystem>
#include <optional>

namespace desktop {

inline constexpr const char* kPdfLibraryFileName = "libpdfium.so";

// The first candidate that names an existing file (links followed, not a folder).
// build_tree_desktop_dir is the desktop program's source folder; the last candidate is
// that folder joined with "..", "resources", "pdfium" and the file name, unnormalised.
std::filesystem::path choose_pdf_library(const std::optional<std::filesystem::path>& resources_dir,
                                         const std::optional<std::filesystem::path>& executable_path,
                                         const std::filesystem::path& build_tree_desktop_dir);

// The running program's own path, when the system tells it.
std::optional<std::filesystem::path> executable_path();

// The program's resources folder: "lib/folvane" beside the program's "bin" folder
// (/usr/bin/folvane -> /usr/lib/folvane), when the program's path is known.
std::optional<std::filesystem::path> resources_folder(const std::optional<std::filesystem::path>& executable);

}  // namespace desktop
