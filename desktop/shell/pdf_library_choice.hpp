#pragma once
// Which PDF library file the engine loads: the resources folder's copy, then the one beside the
// program, else the build tree's copy (taken untested; the engine reports it missing).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

inline constexpr const char* kPdfLibraryFileName = "libpdfium.so";

// The places looked at for the library file, in order, and the first that names an existing
// file (links followed, not a folder).
struct PdfLibrarySearch {
  std::vector<std::filesystem::path> places;
  std::optional<std::filesystem::path> found;

  // The found file, else the last place (the build tree's copy), untested.
  std::filesystem::path chosen() const;
  // For the log when nothing was found: every place looked at.
  std::string not_found_text() const;
};

// build_tree_library_dir is the folder this build puts its own library in (see
// build_tree_pdf_library_dir); the last place is that folder joined with the file name,
// unnormalised.
PdfLibrarySearch search_pdf_library(const std::optional<std::filesystem::path>& resources_dir,
                                    const std::optional<std::filesystem::path>& executable_path,
                                    const std::filesystem::path& build_tree_library_dir);
std::filesystem::path choose_pdf_library(const std::optional<std::filesystem::path>& resources_dir,
                                         const std::optional<std::filesystem::path>& executable_path,
                                         const std::filesystem::path& build_tree_library_dir);

// Where this build puts its own library: the source tree's resources/pdfium, reached from the
// desktop program's source folder ("desktop/../resources/pdfium"); a sanitizer or fuzzing build
// keeps its instrumented copy in its own build folder instead, so its programs load that one.
std::filesystem::path build_tree_pdf_library_dir();

// The running program's own path, when the system tells it.
std::optional<std::filesystem::path> executable_path();

// The program's resources folder: "lib/folvane" beside the program's "bin" folder
// (/usr/bin/folvane -> /usr/lib/folvane), when the program's path is known.
std::optional<std::filesystem::path> resources_folder(const std::optional<std::filesystem::path>& executable);

}  // namespace desktop
