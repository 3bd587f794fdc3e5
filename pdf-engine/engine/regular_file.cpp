/*
 * Reads a regular file whole into memory, up to the size the caller's rule allows. Type and size
 * are checked on the open descriptor and not on the path, so the file checked is the file read
 * even if the path is replaced meanwhile. The rule words the refusals; system errors go through
 * read_error with an errno value.
 */
#include "engine/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pdf_engine {

namespace {

// Closes the descriptor on every way out of the reader and skips the negative value of a failed
// open. Copying is deleted because two owners would close the same number twice.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool path_has_nul(const std::filesystem::path& path) {
  return path.native().find('\0') != std::string::npos;
}

EngineError file_read_refusal(const std::filesystem::path& path, const std::string& reason) {
  return EngineError("Could not read " + path_display_text(path) + ": " + reason);
}

EngineResult<std::vector<unsigned char>> read_regular_file(const std::filesystem::path& path,
                                                           const RegularFileRule& rule) {
  if (path_has_nul(path)) return engine_failure(rule.refuse(path, "the path holds a NUL character"));
  // Non-blocking, so that opening a named pipe cannot hang before the type check below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return engine_failure(read_error(path, errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return engine_failure(read_error(path, errno));
  // Opening a directory for reading succeeds, so it is reported here with the system's own error
  // code for it.
  if (S_ISDIR(status.st_mode)) return engine_failure(read_error(path, EISDIR));
  if (!S_ISREG(status.st_mode)) return engine_failure(rule.refuse(path, "it is not a regular file"));
  // A file of exactly max_bytes passes. The test precedes the allocation, which takes its size
  // from the same field.
  if (static_cast<std::uint64_t>(status.st_size) > rule.max_bytes) {
    return engine_failure(rule.refuse(path, rule.too_large_reason));
  }
  std::vector<unsigned char> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  // read may deliver less than asked: if 6 of 10 bytes arrive, the next round asks for 4 at offset
  // 6.
  while (filled < bytes.size()) {
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return engine_failure(read_error(path, errno));
    }
    if (count == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(count);
  }
  // Cuts off the zero-filled tail that remains when the file ended early.
  bytes.resize(filled);
  return bytes;
}

}  // namespace pdf_engine
