#include "editor/saving_file.hpp"

#include "engine/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace pdf_engine {

namespace fs = std::filesystem;

namespace {

// The binding's own description of a file failure while saving; the user sees it unchanged.
EngineError saving_file_error(const fs::path& file, int error_number) {
  return pdf_error_message(BindingFailure{"Could not write " + path_display_text(file) + ": " +
                                          system_error(error_number).message});
}

std::string stem_of(const fs::path& opened) {
  fs::path name = opened.filename();
  if (name.empty() || name == "." || name == "..") return "document";
  const std::string text = name.string();
  size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot == 0) return text;
  return text.substr(0, dot);
}

bool entry_exists(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool write_all(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = ::write(fd, next, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void sync_folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

fs::path default_save_path(const fs::path& opened) {
  const std::string stem = stem_of(opened);
  const fs::path folder = opened.has_filename() ? opened.parent_path() : opened;
  for (unsigned long long n = 1;; ++n) {
    std::string name = n == 1 ? stem + " (edited).pdf"
                              : stem + " (edited " + std::to_string(n) + ").pdf";
    fs::path candidate = folder / name;
    if (!entry_exists(candidate)) return candidate;
  }
}

fs::path saving_path_for(const fs::path& target) {
  std::string name = target.has_filename() ? target.filename().string() : "document.pdf";
  fs::path folder = target.has_filename() ? target.parent_path() : target;
  return folder / (name + ".saving");
}

EngineResult<void> save_through_saving_file(const fs::path& target,
                                            const ContentWriter& write_content) {
  // The system would cut the path at the NUL and write another file, in place.
  if (path_has_nul(target)) {
    return app_core::unexpected(pdf_error_message(BindingFailure{
        "Could not write " + path_display_text(target) + ": the path holds a NUL character"}));
  }
  const fs::path saving = saving_path_for(target);
  // A leftover ".saving" from an earlier failed save is emptied and reused; a link is refused.
  int fd = ::open(saving.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    int failure = errno;
    return app_core::unexpected(saving_file_error(saving, failure));
  }
  struct stat replaced;
  if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    ::fchmod(fd, replaced.st_mode & 07777);
  }

  int write_failure = 0;
  BlockSink sink = [&](const void* data, size_t size) {
    if (write_failure != 0) return false;
    if (write_all(fd, data, size)) return true;
    write_failure = errno != 0 ? errno : EIO;
    return false;
  };
  EngineResult<void> written = write_content(sink);
  EngineResult<void> outcome;
  // A block that could not be written explains the failure better than the library's
  // failed save that follows from it.
  if (write_failure != 0) {
    outcome = app_core::unexpected(saving_file_error(saving, write_failure));
  } else if (!written) {
    outcome = std::move(written);
  } else if (::fsync(fd) != 0) {
    outcome = app_core::unexpected(saving_file_error(saving, errno));
  }
  if (::close(fd) != 0 && outcome) outcome = app_core::unexpected(saving_file_error(saving, errno));
  if (!outcome) {
    ::unlink(saving.c_str());
    return outcome;
  }

  if (::rename(saving.c_str(), target.c_str()) != 0) {
    int failure = errno;
    ::unlink(saving.c_str());
    return app_core::unexpected(put_in_place_error(target, failure));
  }
  sync_folder_of(target);
  return {};
}

}  // namespace pdf_engine
