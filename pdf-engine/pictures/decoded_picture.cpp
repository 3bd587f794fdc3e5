/*
 * Derives byte counts from channel layout and sample depth, sizes pixel buffers with them and
 * converts pictures to 8 bits. The two conversions and the transparency test read through the same
 * Sample8Reader, so they agree on rounding. They trust `pixels` to hold width times height whole
 * pixels and do not check its length.
 */
#include "pictures/decoded_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pdf_engine {

std::size_t layout_channels(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Grey: return 1;
    case PixelLayout::GreyAlpha: return 2;
    case PixelLayout::Rgb: return 3;
    case PixelLayout::Rgba: return 4;
  }
  return 4;
}

std::size_t depth_bytes(PixelDepth depth) {
  switch (depth) {
    case PixelDepth::U8: return 1;
    case PixelDepth::U16: return 2;
    case PixelDepth::F32: return 4;
  }
  return 1;
}

std::size_t DecodedPicture::channels() const { return layout_channels(layout); }
std::size_t DecodedPicture::bytes_per_sample() const { return depth_bytes(depth); }

DecodedPicture make_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                            PixelDepth depth) {
  DecodedPicture picture;
  picture.width = width;
  picture.height = height;
  picture.layout = layout;
  picture.depth = depth;
  // row_bytes() works from the width, layout and depth, so those must be set before this line.
  picture.pixels.assign(picture.row_bytes() * height, 0);
  return picture;
}

namespace {

// Reads sample `index` of the picture as an 8-bit value.
struct Sample8Reader {
  const DecodedPicture& picture;

  std::uint8_t operator()(std::size_t index) const {
    switch (picture.depth) {
      case PixelDepth::U8: return picture.pixels[index];
      case PixelDepth::U16: {
        std::uint16_t value;
        // `index` counts samples, not bytes, hence the factor 2. Copying avoids an unaligned read
        // from the byte buffer.
        std::memcpy(&value, picture.pixels.data() + index * 2, 2);
        // Adding half the divisor rounds to nearest: 32768 gives 8388607 / 65535 = 128. The
        // largest sum, 16744192, fits easily in 32 bits.
        return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
      }
      case PixelDepth::F32: {
        float value;
        std::memcpy(&value, picture.pixels.data() + index * 4, 4);
        if (!(value > 0.0f)) return 0;  // also NaN
        if (value >= 1.0f) return 255;
        // The two tests above leave values between 0 and 1, so the result fits a byte: 0.5 gives
        // 127.5 and rounds to 128.
        return static_cast<std::uint8_t>(std::lround(value * 255.0f));
      }
    }
    return 0;
  }
};

// Without alpha the stored colour is kept as it is: a transparent pixel is not blended with a
// background.
DecodedPicture convert8(const DecodedPicture& picture, bool with_alpha) {
  const PixelLayout target = with_alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
  if (picture.layout == target && picture.depth == PixelDepth::U8) return picture;
  DecodedPicture out = make_picture(picture.width, picture.height, target, PixelDepth::U8);
  const Sample8Reader read{picture};
  const std::size_t in_channels = picture.channels();
  const std::size_t out_channels = out.channels();
  const std::size_t count = std::size_t{picture.width} * picture.height;
  std::uint8_t* dest = out.pixels.data();
  for (std::size_t p = 0; p < count; ++p, dest += out_channels) {
    const std::size_t base = p * in_channels;
    std::uint8_t r, g, b, a = 255;
    // Layouts without alpha keep the 255 set above and come out opaque; grey is repeated in the
    // three colours.
    switch (picture.layout) {
      case PixelLayout::Grey: r = g = b = read(base); break;
      case PixelLayout::GreyAlpha: r = g = b = read(base); a = read(base + 1); break;
      case PixelLayout::Rgb: r = read(base); g = read(base + 1); b = read(base + 2); break;
      default:
        r = read(base); g = read(base + 1); b = read(base + 2); a = read(base + 3); break;
    }
    dest[0] = r;
    dest[1] = g;
    dest[2] = b;
    if (with_alpha) dest[3] = a;
  }
  return out;
}

}  // namespace

DecodedPicture to_rgba8(const DecodedPicture& picture) { return convert8(picture, true); }
DecodedPicture to_rgb8(const DecodedPicture& picture) { return convert8(picture, false); }

bool has_transparent_pixel(const DecodedPicture& picture) {
  if (!picture.has_alpha()) return false;
  const Sample8Reader read{picture};
  const std::size_t channels = picture.channels();
  const std::size_t count = std::size_t{picture.width} * picture.height;
  for (std::size_t p = 0; p < count; ++p) {
    // Alpha is the last sample in both layouts that carry it. The test uses the rounded value, so
    // a 16-bit alpha of 65407 reads as 255 and counts as opaque.
    if (read(p * channels + channels - 1) < 255) return true;
  }
  return false;
}

}  // namespace pdf_engine
