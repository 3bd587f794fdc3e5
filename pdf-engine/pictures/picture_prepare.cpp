/*
 * Turns a picture source into something a PDF page can take: decode, limit the size, then branch
 * on transparency. Pictures with a transparent pixel stay in memory; the others go to a newly
 * named JPEG file, which belongs to the caller after success. Each step's failure ends the work
 * and is returned to the caller.
 */
#include "pictures/picture_prepare.hpp"

#include <unistd.h>

#include <string>

#include "pictures/picture_codecs.hpp"
#include "pictures/picture_read.hpp"
#include "pictures/picture_scale.hpp"
#include "pictures/picture_write.hpp"
#include "undo/private_files.hpp"

namespace pdf_engine {

namespace {

std::atomic<std::uint64_t> picture_file_counter{1};

EngineResult<DecodedPicture> decode_source(const PictureSource& source) {
  if (const auto* file = std::get_if<PictureFile>(&source)) {
    auto read = read_picture_file(file->path);
    if (!read) return engine_failure(std::move(read.error()));
    return std::move(read->picture);
  }
  const auto& data = std::get<PictureData>(source);
  auto decoded = decode_png(data.bytes);
  if (!decoded) {
    // The codec's own error is kept as the cause beneath the general sentence, while errors from
    // files above pass on unchanged.
    return engine_failure("That picture could not be read", EngineError(std::move(decoded.error())));
  }
  return std::move(decoded->picture);
}

}  // namespace

std::filesystem::path temporary_picture_folder() {
  std::error_code error;
  std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  if (error) temp = "/tmp";
  return temp / "Folvane" / "pictures";
}

std::filesystem::path next_temporary_jpeg_path() {
  // fetch_add returns the old value, so the first number is 1, and threads calling at once get
  // different ones. The process id separates programs running side by side.
  const std::uint64_t number = picture_file_counter.fetch_add(1);
  return temporary_picture_folder() /
         ("quillfold-" + std::to_string(::getpid()) + "-" + std::to_string(number) + ".jpg");
}

DecodedPicture bound_to_max_side(DecodedPicture picture) {
  const PictureSize size{picture.width, picture.height};
  const PictureSize bounded = fit_within(size, PICTURE_MAX_SIDE);
  // An unchanged size skips the filter, so pictures within the limit keep their exact pixels.
  if (bounded == size) return picture;
  return scale_picture(picture, bounded, ScaleFilter::Lanczos3);
}

EngineResult<PreparedPicture> read_picture(const PictureSource& source) {
  auto decoded = decode_source(source);
  if (!decoded) return engine_failure(std::move(decoded.error()));
  DecodedPicture picture = bound_to_max_side(std::move(*decoded));
  // Tested after scaling, on the very pixels that are handed over; JPEG has no alpha channel to
  // hold transparency.
  if (has_transparent_pixel(picture)) return PreparedPicture{PreparedBitmap{std::move(picture)}};

  const std::filesystem::path path = next_temporary_jpeg_path();
  // The picture may be a signature: it is written only into a folder no one else can enter.
  if (auto folder = make_private_folders(path.parent_path()); !folder) {
    return engine_failure(std::move(folder).error());
  }
  auto written = write_jpeg(picture, 90, path, FileCreation::PrivateTemp);
  if (!written) return engine_failure(std::move(written.error()));
  return PreparedPicture{PreparedJpegFile{path}};
}

}  // namespace pdf_engine
