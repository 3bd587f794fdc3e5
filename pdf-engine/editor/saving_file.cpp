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

// The binding's own description of a file failure while saving; the user sees it unchanged and
// it names the file the user chose, never the working file.
EngineError saving_file_error(const fs::path& target, int error_number) {
  return pdf_error_message(BindingFailure{"Could not write " + path_display_text(target) + ": " +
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

// The file the content is written to before it takes the target's place.
struct WorkingFile {
  int fd = -1;
  bool unnamed = false;  // has no name until it is complete
  int failure = 0;       // the system's error when fd < 0
};

// An unnamed file in the target's folder, so that a process killed while it writes leaves
// nothing behind; where the file system cannot make one, the ".saving" file itself (a leftover
// left by a save that failed before is truncated and used again; a link is refused).
WorkingFile open_working_file(const fs::path& saving) {
  fs::path folder = saving.parent_path();
  if (folder.empty()) folder = ".";
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) return {fd, true, 0};
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return {-1, false, errno};
  fd = ::open(saving.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return {-1, false, errno};
  return {fd, false, 0};
}

int link_to(int fd, const fs::path& name) {
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // Without /proc mounted; this way needs a privilege ordinary users lack.
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Gives the complete unnamed file its ".saving" name, ready to be renamed over the target. A
// ".saving" file left by a save that was killed between these two steps is removed first; any
// other kind of entry there (a link, a folder) is not ours and stays.
int name_unnamed_file(int fd, const fs::path& saving) {
  int failure = link_to(fd, saving);
  if (failure != EEXIST) return failure;
  struct stat found;
  if (::lstat(saving.c_str(), &found) != 0 || !S_ISREG(found.st_mode)) return EEXIST;
  if (::unlink(saving.c_str()) != 0 && errno != ENOENT) return errno;
  return link_to(fd, saving);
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
  return write_through_saving_file(target, write_content, {&saving_file_error, &put_in_place_error});
}

EngineResult<void> write_through_saving_file(const fs::path& target, const ContentWriter& write_content,
                                             const WriteFailureSentences& sentences) {
  // The system would cut the path at the NUL and write another file, in place.
  if (path_has_nul(target)) {
    return app_core::unexpected(pdf_error_message(BindingFailure{
        "Could not write " + path_display_text(target) + ": the path holds a NUL character"}));
  }
  const fs::path saving = saving_path_for(target);
  WorkingFile file = open_working_file(saving);
  if (file.fd < 0) return app_core::unexpected(sentences.not_written(target, file.failure));
  struct stat replaced;
  if (::stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
    ::fchmod(file.fd, replaced.st_mode & 07777);
  }

  int write_failure = 0;
  BlockSink sink = [&](const void* data, size_t size) {
    if (write_failure != 0) return false;
    if (write_all(file.fd, data, size)) return true;
    write_failure = errno != 0 ? errno : EIO;
    return false;
  };
  EngineResult<void> written = write_content(sink);
  EngineResult<void> outcome;
  // A block that could not be written explains the failure better than the library's
  // failed save that follows from it.
  if (write_failure != 0) {
    outcome = app_core::unexpected(sentences.not_written(target, write_failure));
  } else if (!written) {
    outcome = std::move(written);
  } else if (::fsync(file.fd) != 0) {
    outcome = app_core::unexpected(sentences.not_written(target, errno));
  } else if (file.unnamed) {
    if (int failure = name_unnamed_file(file.fd, saving); failure != 0) {
      outcome = app_core::unexpected(sentences.not_written(target, failure));
    }
  }
  if (::close(file.fd) != 0 && outcome) outcome = app_core::unexpected(sentences.not_written(target, errno));
  if (!outcome) {
    if (!file.unnamed) ::unlink(saving.c_str());
    return outcome;
  }

  if (::rename(saving.c_str(), target.c_str()) != 0) {
    int failure = errno;
    ::unlink(saving.c_str());
    return app_core::unexpected(sentences.not_put_in_place(target, failure));
  }
  sync_folder_of(target);
  return {};
}

}  // namespace pdf_engine
