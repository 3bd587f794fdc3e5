/*
 * Finds the PDF library file by trying a short list of places in a fixed order. The search keeps
 * both the list and the first hit, so one result can give the path to load or a message naming
 * where it looked. Two helpers derive the starting folders from the running executable.
 */
#include "shell/pdf_library_choice.hpp"

#include <system_error>

#ifndef FOLVANE_BUILD_TREE_PDF_LIBRARY_DIR
// Used when the build defines no folder; being relative, it depends on the working directory.
#define FOLVANE_BUILD_TREE_PDF_LIBRARY_DIR "desktop/../resources/pdfium"
#endif

namespace desktop {

namespace fs = std::filesystem;

namespace {
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);  // follows links
  return !error && fs::exists(status) && !fs::is_directory(status);
}
}  // namespace

// Without a hit this gives the last place, so a returned path does not prove that the file exists.
// The list must not be empty.
fs::path PdfLibrarySearch::chosen() const { return found ? *found : places.back(); }

std::string PdfLibrarySearch::not_found_text() const {
  std::string text = "No PDF library file at ";
  for (size_t i = 0; i < places.size(); ++i) {
    // Three places read "A, B or C", two read "A or B".
    if (i > 0) text += i + 1 == places.size() ? " or " : ", ";
    text += places[i].string();
  }
  return text + ".";
}

PdfLibrarySearch search_pdf_library(const std::optional<fs::path>& resources_dir,
                                    const std::optional<fs::path>& executable,
                                    const fs::path& build_tree_library_dir) {
  PdfLibrarySearch search;
  if (resources_dir) search.places.push_back(*resources_dir / kPdfLibraryFileName);
  if (executable && executable->has_parent_path())
    search.places.push_back(executable->parent_path() / kPdfLibraryFileName);
  // Added without condition, which keeps the list from being empty.
  search.places.push_back(build_tree_library_dir / kPdfLibraryFileName);
  for (const fs::path& place : search.places) {
    if (is_existing_file(place)) {
      search.found = place;
      break;
    }
  }
  return search;
}

fs::path choose_pdf_library(const std::optional<fs::path>& resources_dir, const std::optional<fs::path>& executable,
                            const fs::path& build_tree_library_dir) {
  return search_pdf_library(resources_dir, executable, build_tree_library_dir).chosen();
}

fs::path build_tree_pdf_library_dir() { return FOLVANE_BUILD_TREE_PDF_LIBRARY_DIR; }

std::optional<fs::path> executable_path() {
  std::error_code error;
  // On Linux this link points to the running program's file.
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

std::optional<fs::path> resources_folder(const std::optional<fs::path>& executable) {
  if (!executable || !executable->has_parent_path()) return std::nullopt;
  // Goes up two levels: for "/opt/x/bin/app" the result lies under "/opt/x/lib".
  return executable->parent_path().parent_path() / "lib" / "folvane";
}

}  // namespace desktop
