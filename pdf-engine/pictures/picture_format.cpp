/*
 * Recognises six picture formats in two independent ways, by comparing leading bytes with fixed
 * signatures or by looking up the lowercased file extension, and turns a format into a display
 * name. Neither lookup calls the other or opens a file, so the caller chooses which to try first.
 * Both answer nullopt when nothing matches.
 */
#include "pictures/picture_format.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace pdf_engine {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view signature,
                 std::size_t at = 0) {
  // Input that ends before the signature would is a mismatch, not a read past the end: "WEBP" at 8
  // needs 12 bytes.
  if (bytes.size() < at + signature.size()) return false;
  return std::memcmp(bytes.data() + at, signature.data(), signature.size()) == 0;
}

}  // namespace

std::optional<PictureFormat> format_from_content(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return PictureFormat::Png;
  if (starts_with(bytes, "\xff\xd8\xff"sv)) return PictureFormat::Jpeg;
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return PictureFormat::Gif;
  if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return PictureFormat::Webp;
  // The sv suffix keeps the zero bytes in the length; as plain C strings "II*\0" would count as
  // three characters and "MM\0*" as two.
  if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) ||
      starts_with(bytes, "II+\0"sv) || starts_with(bytes, "MM\0+"sv)) {
    return PictureFormat::Tiff;
  }
  if (starts_with(bytes, "BM"sv)) return PictureFormat::Bmp;
  return std::nullopt;
}

std::optional<PictureFormat> format_from_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // tolower needs a value that fits unsigned char, so the lambda's parameter type keeps non-ASCII
  // bytes from arriving as negative numbers.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return PictureFormat::Png;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif") {
    return PictureFormat::Jpeg;
  }
  if (extension == "gif") return PictureFormat::Gif;
  if (extension == "webp") return PictureFormat::Webp;
  if (extension == "tif" || extension == "tiff") return PictureFormat::Tiff;
  if (extension == "bmp" || extension == "dib") return PictureFormat::Bmp;
  return std::nullopt;
}

std::string_view format_name(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::Gif: return "GIF";
    case PictureFormat::Webp: return "WebP";
    case PictureFormat::Tiff: return "TIFF";
    case PictureFormat::Bmp: return "BMP";
  }
  return "unknown";
}

}  // namespace pdf_engine
