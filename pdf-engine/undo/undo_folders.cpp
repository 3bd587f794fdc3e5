/*
 * Names the undo folders and removes them, either one at a time or in a sweep over the root. The
 * process id in front of each name lets the sweep tell this process's folders from others, which
 * it judges by modification time. Failures are swallowed throughout, so leftovers simply stay.
 */
#include "undo/undo_folders.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "undo/private_files.hpp"

namespace pdf_engine {

namespace fs = std::filesystem;

namespace {

// The dash matters: process 12 must not take "123-pdf_1" for its own.
std::string own_prefix() { return std::to_string(::getpid()) + "-"; }

std::chrono::system_clock::time_point modified_time(const struct stat& info) {
  using namespace std::chrono;
  auto since_epoch = seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec);
  return system_clock::time_point(duration_cast<system_clock::duration>(since_epoch));
}

}  // namespace

fs::path undo_folder_path() {
  std::error_code failure;
  fs::path temp = fs::temp_directory_path(failure);
  if (failure) temp = "/tmp";
  return temp / "Folvane" / "undo";
}

fs::path document_undo_folder(const std::string& document_id) {
  return undo_folder_path() / (own_prefix() + document_id);
}

void drop_undo_folder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code failure;
  // symlink_status also sees a link whose target is gone; remove_all then deletes the link, not
  // its target.
  if (!fs::exists(fs::symlink_status(folder, failure))) return;
  fs::remove_all(folder, failure);
}

void sweep_undo_folders(const fs::path& root) {
  sweep_undo_folders(root, std::chrono::system_clock::now());
}

void sweep_undo_folders(const fs::path& root, std::chrono::system_clock::time_point now) {
  // Someone else's root, or a link in its place, is left alone.
  if (!is_own_folder(root)) return;
  DIR* listing = ::opendir(root.c_str());
  if (listing == nullptr) return;
  const std::string prefix = own_prefix();
  while (const dirent* entry = ::readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.rfind(prefix, 0) == 0) continue;
    fs::path item = root / name;
    struct stat info;
    if (::lstat(item.c_str(), &info) != 0) continue;
    auto modified = modified_time(info);
    // A time in the future says nothing about age, so the item stays.
    if (now < modified) continue;
    // The cast drops fractions: 3600.9 seconds counts as 3600 and stays, 3601 goes.
    if (std::chrono::duration_cast<std::chrono::seconds>(now - modified).count() <= 3600) continue;
    std::error_code ignored;
    fs::remove_all(item, ignored);
  }
  ::closedir(listing);
}

}  // namespace pdf_engine
