#pragma once
// A picture as the codecs deliver it: size, channel layout, sample depth and the pixels
// row by row from the top, rows packed without padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pdf_engine {

enum class PixelLayout : std::uint8_t { Grey, GreyAlpha, Rgb, Rgba };

// U16 samples are stored in the machine's byte order; F32 is only used with Rgb and Rgba.
enum class PixelDepth : std::uint8_t { U8, U16, F32 };

struct DecodedPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PixelLayout layout = PixelLayout::Rgba;
  PixelDepth depth = PixelDepth::U8;
  std::vector<std::uint8_t> pixels;

  std::size_t channels() const;
  std::size_t bytes_per_sample() const;
  std::size_t bytes_per_pixel() const { return channels() * bytes_per_sample(); }
  std::size_t row_bytes() const { return bytes_per_pixel() * width; }
  bool has_alpha() const { return layout == PixelLayout::GreyAlpha || layout == PixelLayout::Rgba; }
};

std::size_t layout_channels(PixelLayout layout);
std::size_t depth_bytes(PixelDepth depth);

// A picture of the given shape with zeroed pixels.
DecodedPicture make_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                            PixelDepth depth);

// Conversions to 8 bits per channel; 16-bit samples keep their top byte (rounded), floats are
// clamped to 0..1.
DecodedPicture to_rgba8(const DecodedPicture& picture);
DecodedPicture to_rgb8(const DecodedPicture& picture);

// True when the layout carries alpha and at least one pixel is not fully opaque.
bool has_transparent_pixel(const DecodedPicture& picture);

}  // namespace pdf_engine
