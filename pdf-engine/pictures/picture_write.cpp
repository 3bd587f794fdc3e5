/*
 * Turns decoded pictures into PNG or JPEG, in memory or on disk, by handing an encoder a sink that
 * receives its bytes. The file writers go through write_file: it opens the path, lets the encoder
 * stream into a FileSink and keeps the result only after a successful close. Until then a
 * CreatedFile owns the descriptor and the name, so an early return closes and removes what was
 * begun. Pictures bound for JPEG are blended onto white first.
 */
#include "pictures/picture_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pdf_engine {

namespace {

class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  bool write(const std::uint8_t* data, std::size_t size) override {
    bytes_.insert(bytes_.end(), data, data + size);
    return true;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(int fd) : fd_(fd) {}
  bool write(const std::uint8_t* data, std::size_t size) override {
    // One ::write may take only part of the block: of 8192 bytes it may accept 4096, and the loop
    // then sends the other 4096 from the advanced pointer.
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        // Saved at once, since later calls may overwrite errno; the encoder asks for it through
        // error_number().
        error_ = errno;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }
  int error_number() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// A file we just created; removed again unless kept.
class CreatedFile {
 public:
  CreatedFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  CreatedFile(const CreatedFile&) = delete;
  CreatedFile& operator=(const CreatedFile&) = delete;
  // With kept_ still false the name is unlinked, also in Replace mode, where opening had already
  // emptied any earlier file.
  ~CreatedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  // Closes the file; answers the error number of a failed close (a late write error), or 0.
  int close_and_keep() {
    const int result = ::close(fd_);
    // The descriptor number is given up even when close fails, so the destructor cannot close it a
    // second time; kept_ stays false then and the file is removed.
    fd_ = -1;
    if (result != 0) return errno;
    kept_ = true;
    return 0;
  }

 private:
  std::filesystem::path path_;
  int fd_;
  bool kept_ = false;
};

// Opens an exclusive new file of our own. A leftover file of ours under the same name (an
// earlier run with the same process id) is replaced; anything else there is refused.
int create_private_file(const std::filesystem::path& path) {
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0600);
  if (fd >= 0 || errno != EEXIST) return fd;
  struct stat status {};
  // lstat looks at the name itself, so a link does not count as a regular file here. The owner
  // must be this user and the link count 1 before the name is removed.
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_uid == ::geteuid() && status.st_nlink == 1 && ::unlink(path.c_str()) == 0) {
    // Still exclusive: if another file takes the name after the unlink, this open fails instead of
    // using it.
    return ::open(path.c_str(), flags, 0600);
  }
  // lstat or unlink may have changed errno, and the caller reports whatever it finds there.
  errno = EEXIST;
  return -1;
}

int create_file(const std::filesystem::path& path, FileCreation creation) {
  if (creation == FileCreation::PrivateTemp) return create_private_file(path);
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

template <class Encode>
EngineResult<void> write_file(const std::filesystem::path& path, FileCreation creation,
                              Encode encode) {
  const int fd = create_file(path, creation);
  if (fd < 0) return engine_failure(write_error(path, errno));
  CreatedFile file(path, fd);
  FileSink sink(file.fd());
  if (auto problem = encode(sink)) return engine_failure(file_write_message(path, *problem));
  if (const int error = file.close_and_keep(); error != 0) {
    return engine_failure(file_write_message(path, system_message(error)));
  }
  return {};
}

}  // namespace

DecodedPicture flatten_onto_white(const DecodedPicture& picture) {
  if (!picture.has_alpha()) return to_rgb8(picture);
  // Page pictures arrive as 8-bit RGBA already: read them in place rather than copy them first.
  const bool rgba8 = picture.layout == PixelLayout::Rgba && picture.depth == PixelDepth::U8;
  DecodedPicture converted;
  if (!rgba8) converted = to_rgba8(picture);
  const DecodedPicture& rgba = rgba8 ? picture : converted;
  DecodedPicture out = make_picture(picture.width, picture.height, PixelLayout::Rgb, PixelDepth::U8);
  const std::size_t count = std::size_t{picture.width} * picture.height;
  const std::uint8_t* source = rgba.pixels.data();
  std::uint8_t* dest = out.pixels.data();
  for (std::size_t i = 0; i < count; ++i, source += 4, dest += 3) {
    const unsigned alpha = source[3];
    const unsigned white = 255 * (255 - alpha);
    // Adding 127 rounds to nearest. Red 255,0,0 at alpha 128 has white = 255 * 127 = 32385, so its
    // red gives (32640 + 32385 + 127) / 255 = 255 and its green (0 + 32385 + 127) / 255 = 127.
    for (int c = 0; c < 3; ++c) dest[c] = static_cast<std::uint8_t>((source[c] * alpha + white + 127) / 255);
  }
  return out;
}

CodecResult<std::vector<std::uint8_t>> encode_png_bytes(const DecodedPicture& picture,
                                                        PngCompression compression) {
  std::vector<std::uint8_t> bytes;
  MemorySink sink(bytes);
  if (auto problem = encode_png(picture, compression, sink)) {
    return app_core::unexpected(std::move(*problem));
  }
  return bytes;
}

EngineResult<void> write_jpeg(const DecodedPicture& picture, std::uint8_t quality,
                              const std::filesystem::path& path, FileCreation creation, double dpi) {
  const int clamped = quality == 0 ? 1 : quality > 100 ? 100 : quality;
  // The blend runs inside the callback, so a path that cannot be opened fails before that work is
  // done.
  return write_file(path, creation, [&](ByteSink& sink) {
    return encode_jpeg(flatten_onto_white(picture), clamped, sink, dpi);
  });
}

EngineResult<void> write_picture(const DecodedPicture& picture, std::string_view extension,
                                 const std::filesystem::path& path, double dpi) {
  if (extension == "jpg") return write_jpeg(picture, 75, path, FileCreation::Replace, dpi);
  if (extension == "png") {
    return write_file(path, FileCreation::Replace, [&](ByteSink& sink) {
      return encode_png(picture, PngCompression::Default, sink, dpi);
    });
  }
  return engine_failure(std::string(extension) + " is not a picture format this app writes");
}

}  // namespace pdf_engine
