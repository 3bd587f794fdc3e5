#include "pictures/picture_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace pdf_engine {

namespace {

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

struct FileBytes {
  std::vector<std::uint8_t> bytes;
};

// The whole file, read once. Only regular files are read: a device or a pipe could block
// or never end.
EngineResult<FileBytes> read_whole_file(const std::filesystem::path& path) {
  // Non-blocking, so that opening a named pipe cannot hang before the type check below.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return engine_failure(read_error(path, errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return engine_failure(read_error(path, errno));
  if (S_ISDIR(status.st_mode)) return engine_failure(read_error(path, EISDIR));
  if (!S_ISREG(status.st_mode)) {
    return engine_failure(picture_read_message(path, "it is not a regular file"));
  }
  if (static_cast<std::uint64_t>(status.st_size) > PICTURE_DECODE_ALLOWANCE) {
    return engine_failure(picture_read_message(
        path, "the file is larger than the 512 MiB allowed for decoding one picture"));
  }
  FileBytes file_bytes;
  file_bytes.bytes.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (filled < file_bytes.bytes.size()) {
    const ssize_t count =
        ::read(file.get(), file_bytes.bytes.data() + filled, file_bytes.bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      return engine_failure(read_error(path, errno));
    }
    if (count == 0) break;  // the file shrank meanwhile
    filled += static_cast<std::size_t>(count);
  }
  file_bytes.bytes.resize(filled);
  return file_bytes;
}

}  // namespace

CodecResult<CodecPicture> decode_picture_bytes(std::span<const std::uint8_t> bytes,
                                               PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return decode_png(bytes);
    case PictureFormat::Jpeg: return decode_jpeg(bytes);
    case PictureFormat::Gif: return decode_gif(bytes);
    case PictureFormat::Webp: return decode_webp(bytes);
    case PictureFormat::Tiff: return decode_tiff(bytes);
    case PictureFormat::Bmp: return decode_bmp(bytes);
  }
  return app_core::unexpected(std::string("the picture format is not supported"));
}

std::optional<JpegHeader> read_upright_jpeg_header(const std::filesystem::path& path) {
  auto file = read_whole_file(path);
  if (!file) return std::nullopt;
  const std::span<const std::uint8_t> bytes(file->bytes);
  if (format_from_content(bytes.first(std::min(bytes.size(), PICTURE_SIGNATURE_BYTES))) != PictureFormat::Jpeg) {
    return std::nullopt;
  }
  auto header = read_jpeg_header(bytes);
  if (!header || header->orientation != Orientation::Identity || header->width == 0 || header->height == 0 ||
      decode_allowance_problem(header->width, header->height, 3)) {
    return std::nullopt;
  }
  return *header;
}

EngineResult<ReadPicture> read_picture_file(const std::filesystem::path& path) {
  auto file = read_whole_file(path);
  if (!file) return engine_failure(std::move(file.error()));
  const std::span<const std::uint8_t> bytes(file->bytes);

  std::optional<PictureFormat> format = format_from_extension(path);
  if (auto from_content = format_from_content(bytes.first(std::min(bytes.size(), PICTURE_SIGNATURE_BYTES)))) {
    format = from_content;
  }
  if (!format) {
    return engine_failure(picture_read_message(path, "the picture format could not be recognised"));
  }
  auto decoded = decode_picture_bytes(bytes, *format);
  if (!decoded) return engine_failure(picture_read_message(path, decoded.error()));
  file->bytes = {};  // the encoded bytes are no longer needed while turning

  ReadPicture result;
  result.oriented = decoded->orientation != Orientation::Identity;
  result.picture = result.oriented ? apply_orientation(decoded->picture, decoded->orientation)
                                   : std::move(decoded->picture);
  return result;
}

}  // namespace pdf_engine
