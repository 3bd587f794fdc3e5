#pragma once
// Preparing a picture for a PDF page: read, bounded to PICTURE_MAX_SIDE, and handed over as
// a bitmap when it has transparency or as a temporary JPEG file (quality 90) when it has none.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <variant>

#include "engine/engine_error.hpp"
#include "engine/picture_source.hpp"
#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

// The longest side of a prepared picture, in pixels.
inline constexpr std::uint32_t PICTURE_MAX_SIDE = 2400;

// A picture with at least one pixel that is not fully opaque, in its own layout.
struct PreparedBitmap {
  DecodedPicture picture;
};
// A temporary JPEG file that the caller owns and removes when done.
struct PreparedJpegFile {
  std::filesystem::path path;
};
using PreparedPicture = std::variant<PreparedBitmap, PreparedJpegFile>;

// A file: read_picture_file and its sentences. PNG bytes: decoded as PNG only, without
// orientation; bytes that are not a PNG fail with "That picture could not be read" over the
// codec's reason.
EngineResult<PreparedPicture> read_picture(const PictureSource& source);

// Down-scales with Lanczos-3 to fit inside PICTURE_MAX_SIDE; smaller pictures stay untouched.
DecodedPicture bound_to_max_side(DecodedPicture picture);

// Where prepared JPEG files are written: the temporary folder's "Folvane/pictures", a folder
// of this user alone (0700).
std::filesystem::path temporary_picture_folder();

// "quillfold-{process id}-{n}.jpg" in temporary_picture_folder(), n counting up from 1 per
// process.
std::filesystem::path next_temporary_jpeg_path();

// Removes a file when it goes out of scope (errors ignored); empty holds nothing.
class TemporaryFileRemover {
 public:
  TemporaryFileRemover() = default;
  explicit TemporaryFileRemover(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryFileRemover(TemporaryFileRemover&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  TemporaryFileRemover& operator=(TemporaryFileRemover&&) = delete;
  ~TemporaryFileRemover() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace pdf_engine
