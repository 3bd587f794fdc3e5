/*
 * Creates folders and files for this user alone and reads them back without following a link at
 * the final name. Folders are made one component at a time, with make_or_check answering in plain
 * integers that make_private_folders turns into errors naming the whole path. File writing removes
 * the old name, creates a new file exclusively, and deletes what it wrote if a later step fails.
 */
#include "undo/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pdf_engine {

namespace fs = std::filesystem;

namespace {

constexpr mode_t private_folder_mode = 0700;
constexpr mode_t private_file_mode = 0600;

// Whether `inner` lies strictly below `outer`, comparing whole components.
bool lies_below(const fs::path& inner, const fs::path& outer) {
  auto a = inner.begin();
  for (auto b = outer.begin(); b != outer.end(); ++b, ++a) {
    if (b->empty()) continue;  // a trailing separator
    if (a == inner.end() || *a != *b) return false;
  }
  // Something must remain after the outer path is used up: "/tmp/a" lies below "/tmp", but "/tmp"
  // itself and "/tmpx" do not.
  return a != inner.end();
}

EngineError not_private_error(const fs::path& folder) {
  return EngineError("Could not create " + path_display_text(folder),
                     EngineError("it is a link or belongs to another user"));
}

// The folder, made with 0700 when missing; when present it must be ours and not a link.
// Returns 0, -1 for a folder that is not ours, or an errno.
int make_or_check(const fs::path& folder, bool check_existing) {
  // Creating first and inspecting only on EEXIST leaves no gap in which a folder could appear
  // between a check and the creation.
  if (::mkdir(folder.c_str(), private_folder_mode) == 0) return 0;
  if (errno != EEXIST) return errno;
  // lstat describes a link itself; stat would report the folder behind it and hide the link.
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return S_ISLNK(info.st_mode) && check_existing ? -1 : ENOTDIR;
  if (!check_existing) return 0;
  if (info.st_uid != ::geteuid()) return -1;
  // Any group or other bit triggers the narrowing: 0755 & 077 is 055, so the mode is set to 0700,
  // while 0700 & 077 is 0 and is left alone.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), private_folder_mode) != 0) return errno;
  return 0;
}

}  // namespace

// A missing path gives false as well, and the permission bits play no part.
bool is_own_folder(const fs::path& folder) {
  struct stat info;
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid();
}

EngineResult<void> make_private_folders(const fs::path& folder) {
  std::error_code ignored;
  // On failure this is empty; then no parent is checked, just the final folder.
  const fs::path temp = fs::temp_directory_path(ignored);
  const fs::path whole = folder.lexically_normal();

  fs::path built;
  // With a temporary folder of "/tmp", the path "/tmp/Folvane/undo/12-pdf_1" skips "/", accepts
  // "/tmp" as it is, and sends the three folders below it through make_or_check.
  for (const fs::path& part : whole) {
    if (part.empty()) continue;
    built /= part;
    if (built == whole.root_path()) continue;
    // Everything we may have made under the temporary folder is checked; above it, a parent
    // that exists is taken as it is.
    bool check = !temp.empty() && lies_below(built, temp.lexically_normal());
    if (!check && built != whole) {
      struct stat info;
      // stat follows links on purpose here: a system folder above may well be reached through one.
      if (::stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    }
    int failure = make_or_check(built, check || built == whole);
    if (failure == -1) return app_core::unexpected(not_private_error(folder));
    if (failure != 0) return app_core::unexpected(create_error(folder, failure));
  }
  return {};
}

EngineResult<void> write_private_file(const fs::path& file,
                                      const std::vector<unsigned char>& bytes) {
  // Unlink first so that O_EXCL can promise a fresh file of ours, whatever was there.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return app_core::unexpected(write_error(file, errno));
  }
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  private_file_mode);
  if (fd < 0) return app_core::unexpected(write_error(file, errno));

  const unsigned char* next = bytes.data();
  size_t left = bytes.size();
  // write may take fewer bytes than offered, so the loop goes on from where it stopped. Empty
  // input skips it and leaves an empty file.
  while (left > 0) {
    ssize_t written = ::write(fd, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      // Kept before the cleanup, because close and unlink can overwrite errno.
      int failure = errno;
      ::close(fd);
      ::unlink(file.c_str());
      return app_core::unexpected(write_error(file, failure));
    }
    next += written;
    left -= static_cast<size_t>(written);
  }
  // Some file systems report a failed write only on close, so the file does not count as written
  // until this succeeds.
  if (::close(fd) != 0) {
    int failure = errno;
    ::unlink(file.c_str());
    return app_core::unexpected(write_error(file, failure));
  }
  return {};
}

app_core::Expected<std::vector<unsigned char>, int> read_file_no_follow(const fs::path& file) {
  // O_NOFOLLOW covers the last component alone; links among the parent folders are still followed.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return app_core::unexpected(errno);
  std::vector<unsigned char> bytes;
  struct stat info;
  // The size is just a hint for the allocation; the loop below reads until the end, even if the
  // file has grown or shrunk since.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
  unsigned char block[1 << 16];
  while (true) {
    ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) {
      if (errno == EINTR) continue;
      int failure = errno;
      ::close(fd);
      return app_core::unexpected(failure);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), block, block + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace pdf_engine
