// BMP through stb_image, built here with BMP alone and kept private to this file. Its failure
// reason is thread-local, so concurrent decodings do not mix their messages.

#include "pictures/picture_codecs.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace pdf_engine {

namespace {

// Lets unique_ptr hand the pixels back to stb's own release function, whichever return is taken
// after loading.
struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Call it straight after the failing stb call and on the same thread, because a later failure
// overwrites the reason. Without a reason the plain sentence is used.
std::string stb_reason() {
  const char* text = stbi_failure_reason();
  return text != nullptr ? std::string("the BMP data is damaged (") + text + ")"
                         : std::string("the BMP data is damaged");
}

// Reads a little-endian number from its highest byte down, so `size` may be at most 4 and the
// caller must have checked that `at + size` lies within the span. The bytes 2C 01 with size 2 give
// 0x01, then 0x012C, which is 300.
std::uint32_t little(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// Uncompressed pixel rows must all be in the file: a short file claiming a large picture is
// refused before anything is allocated for it.
bool rows_missing(std::span<const std::uint8_t> bytes) {
  // 26 bytes is the 14-byte file header plus the smallest, 12-byte picture header. False here
  // means that nothing was proved missing, and stb then judges the data itself.
  if (bytes.size() < 26) return false;
  const std::uint32_t header = little(bytes, 14, 4);
  std::uint64_t width, height, bits, compression = 0;
  if (header == 12) {
    width = little(bytes, 18, 2);
    height = little(bytes, 20, 2);
    bits = little(bytes, 24, 2);
  } else if (header >= 40 && bytes.size() >= 34) {
    // The sign is dropped in 64 bits because the lowest 32-bit value has no positive counterpart
    // in 32. A negative height is legitimate: it marks rows stored from the top down.
    width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(little(bytes, 18, 4)))));
    height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(little(bytes, 22, 4)))));
    bits = little(bytes, 28, 2);
    compression = little(bytes, 30, 4);
  } else {
    return false;
  }
  // Values 0 and 3 both store plain rows, 3 with colour masks. For the others the row size says
  // nothing about the file size.
  if (compression != 0 && compression != 3) return false;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes.
  const std::uint64_t row = (width * bits + 31) / 32 * 4;
  const std::uint64_t offset = little(bytes, 10, 4);
  // Dividing the bytes that remain avoids the overflow that row times height could cause. With 100
  // bytes after the offset and a height of 10, a row above 10 bytes is missing data. An offset
  // past the end counts as no bytes left.
  return height != 0 && row > (bytes.size() - std::min<std::uint64_t>(offset, bytes.size())) / height;
}

}  // namespace

CodecResult<CodecPicture> decode_bmp(std::span<const std::uint8_t> bytes) {
  // stb takes the length as an int.
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    return app_core::unexpected(std::string("the BMP file is too large"));
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
    return app_core::unexpected(stb_reason());
  }
  // Four bytes per pixel is the largest layout accepted below, so the check holds whichever
  // channel count the loading reports.
  if (auto problem = decode_allowance_problem(width, height, 4)) {
    return app_core::unexpected(std::move(*problem));
  }
  if (rows_missing(bytes)) return app_core::unexpected(std::string("the BMP data is cut short"));
  // The final 0 asks for the file's own channel count, which the switch below turns into the
  // layout.
  std::unique_ptr<stbi_uc, StbFree> pixels(
      stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 0));
  if (!pixels) return app_core::unexpected(stb_reason());
  PixelLayout layout;
  switch (channels) {
    case 1: layout = PixelLayout::Grey; break;
    case 2: layout = PixelLayout::GreyAlpha; break;
    case 3: layout = PixelLayout::Rgb; break;
    case 4: layout = PixelLayout::Rgba; break;
    default: return app_core::unexpected(std::string("the BMP file has an unexpected channel count"));
  }
  CodecPicture result;
  result.picture = make_picture(static_cast<std::uint32_t>(width),
                                static_cast<std::uint32_t>(height), layout, PixelDepth::U8);
  // Both sides are packed rows from the top. The length is taken from the new picture, so its
  // layout must match `channels` or the copy would overrun stb's buffer.
  std::memcpy(result.picture.pixels.data(), pixels.get(), result.picture.pixels.size());
  return result;
}

}  // namespace pdf_engine
