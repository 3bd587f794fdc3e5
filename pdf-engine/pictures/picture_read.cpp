/*
 * Turns a picture file into upright pixels, or reads just the header of a JPEG that needs no
 * turning. Both file entry points load the whole file under the same size rule and look at its
 * first bytes to tell the format. The full read then goes through the format switch to one codec
 * and applies the orientation that codec reported, while the header read stops before decoding and
 * folds every failure into an empty result.
 */
#include "pictures/picture_read.hpp"

#include <optional>
#include <vector>

#include "engine/regular_file.hpp"

namespace pdf_engine {

namespace {

// Pictures: regular files of at most what one picture may take to decode.
const RegularFileRule kPictureFileRule{
    PICTURE_DECODE_ALLOWANCE, "the file is larger than the 512 MiB allowed for decoding one picture",
    picture_read_message};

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
  // Reached only when format holds a value outside the six cases above.
  return app_core::unexpected(std::string("the picture format is not supported"));
}

std::optional<JpegHeader> read_upright_jpeg_header(const std::filesystem::path& path) {
  auto file = read_regular_file(path, kPictureFileRule);
  if (!file) return std::nullopt;
  const std::span<const std::uint8_t> bytes(*file);
  // span::first needs a count within the span, so a file shorter than the signature offers only
  // the bytes it has.
  if (format_from_content(bytes.first(std::min(bytes.size(), PICTURE_SIGNATURE_BYTES))) != PictureFormat::Jpeg) {
    return std::nullopt;
  }
  auto header = read_jpeg_header(bytes);
  // A zero side is refused here, so a caller that gets a header can divide by its width and
  // height.
  if (!header || header->orientation != Orientation::Identity || header->width == 0 || header->height == 0 ||
      decode_allowance_problem(header->width, header->height, 3)) {
    return std::nullopt;
  }
  return *header;
}

EngineResult<ReadPicture> read_picture_file(const std::filesystem::path& path) {
  auto file = read_regular_file(path, kPictureFileRule);
  if (!file) return engine_failure(std::move(file.error()));
  const std::span<const std::uint8_t> bytes(*file);

  std::optional<PictureFormat> format = format_from_extension(path);
  // Content wins: a PNG named x.jpg goes to the PNG codec. The extension stands only when the
  // first bytes match no known format.
  if (auto from_content = format_from_content(bytes.first(std::min(bytes.size(), PICTURE_SIGNATURE_BYTES)))) {
    format = from_content;
  }
  if (!format) {
    return engine_failure(picture_read_message(path, "the picture format could not be recognised"));
  }
  auto decoded = decode_picture_bytes(bytes, *format);
  if (!decoded) return engine_failure(picture_read_message(path, decoded.error()));
  *file = {};  // the encoded bytes are no longer needed while turning

  ReadPicture result;
  result.oriented = decoded->orientation != Orientation::Identity;
  result.picture = result.oriented ? apply_orientation(decoded->picture, decoded->orientation)
                                   : std::move(decoded->picture);
  return result;
}

}  // namespace pdf_engine
