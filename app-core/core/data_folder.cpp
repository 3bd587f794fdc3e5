#include "core/data_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace app_core {

std::filesystem::path choose_data_folder() {
  const char* app_data = std::getenv("APPDATA");
  std::filesystem::path base;
  if (app_data != nullptr) {
    base = app_data;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    std::error_code ignored;
    base = std::filesystem::temp_directory_path(ignored);
    if (base.empty()) base = "/tmp";
  }
  return base / "com.folvane.app";
}

bool make_private_folders(const std::filesystem::path& folder) {
  std::filesystem::path built;
  for (const auto& part : folder) {
    built /= part;
    if (part.empty() || part == "/" ) continue;
    if (mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat facts;
  return stat(folder.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

}  // namespace app_core
