#include "shell/pdf_library_choice.hpp"

#include <system_error>

namespace desktop {

namespace fs = std::filesystem;

namespace {
bool is_existing_file(const fs::path& path) {
  std::error_code error;
  const auto status = fs::status(path, error);  // follows links
  return !error && fs::exists(status) && !fs::is_directory(status);
}
}  // namespace

fs::path choose_pdf_library(const std::optional<fs::path>& resources_dir, const std::optional<fs::path>& executable,
                            const fs::path& build_tree_desktop_dir) {
  if (resources_dir) {
    fs::path candidate = *resources_dir / kPdfLibraryFileName;
    if (is_existing_file(candidate)) return candidate;
  }
  if (executable && executable->has_parent_path()) {
    fs::path candidate = executable->parent_path() / kPdfLibraryFileName;
    if (is_existing_file(candidate)) return candidate;
  }
  return build_tree_desktop_dir / ".." / "resources" / "pdfium" / kPdfLibraryFileName;
}

std::optional<fs::path> executable_path() {
  std::error_code error;
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

std::optional<fs::path> resources_folder(const std::optional<fs::path>& executable) {
  if (!executable || !executable->has_parent_path()) return std::nullopt;
  return executable->parent_path().parent_path() / "lib" / "folvane";
}

}  // namespace desktop
