// Page pictures as PNG: RGB when every pixel is opaque, RGBA otherwise, and the same pixels
// back either way.
#include "raster/png_encoder.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace pdf_engine {
namespace {

// Keeps its defaults, -1 and no pixels, when the picture cannot be decoded or has another size, so
// the test's comparisons fail.
struct ReadBack {
  int color_type = -1;
  std::vector<std::uint8_t> rgba;
};

ReadBack read_back(const std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height) {
  ReadBack out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return out;
  // Taken before the next assignment: until then format describes the file, afterwards the layout
  // asked for.
  out.color_type = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (image.width != width || image.height != height ||
      !png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    return {};
  }
  return out;
}

TEST(PngEncoder, OpaquePicturesAreRgbAndEveryPixelComesBack) {
  constexpr std::uint32_t width = 37, height = 23;
  // Rows padded past the picture, as a library bitmap's stride may be.
  constexpr std::size_t stride = width * 4 + 12;
  // The stride is 160 bytes, of which 148 are pixels. The 0xEE filler is not 255, so padding
  // mistaken for alpha would make the opaque case fail.
  std::vector<std::uint8_t> pixels(stride * height, 0xEE);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[y * stride + x * 4];
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>(x * y);
      p[3] = 255;
    }
  }
  struct Case {
    const char* name;
    std::uint8_t last_alpha;
    int color_type;
  };
  for (const Case& c : {Case{"opaque", 255, PNG_COLOR_TYPE_RGB}, Case{"one translucent pixel", 128, PNG_COLOR_TYPE_RGB_ALPHA}}) {
    SCOPED_TRACE(c.name);
    // The last pixel of the last row, at byte 3667, decides the case, so a scan that stops early
    // would miss it.
    pixels[(height - 1) * stride + (width - 1) * 4 + 3] = c.last_alpha;
    EXPECT_EQ(fully_opaque(pixels.data(), width, height, stride), c.last_alpha == 255);
    auto png = encode_rgba_png(pixels.data(), width, height, stride);
    ASSERT_TRUE(png) << png.error();
    const ReadBack back = read_back(*png, width, height);
    EXPECT_EQ(back.color_type, c.color_type);
    ASSERT_EQ(back.rgba.size(), std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
      // Rows read back are packed 148 bytes apart while the source rows lie 160 apart, so each
      // side has its own step and the padding is not compared.
      ASSERT_EQ(0, std::memcmp(&back.rgba[y * width * 4], &pixels[y * stride], width * 4)) << "row " << y;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
