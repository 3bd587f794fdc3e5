/*
 * Tests the size arithmetic of fit_within and the resampling of scale_picture. Flat and quadrant
 * pictures check that colours and places survive, and a half-transparent picture checks the
 * weighting by alpha.
 */
#include "pictures/picture_scale.hpp"

#include <cstring>

#include <gtest/gtest.h>

#include "pictures/test_pictures.hpp"

namespace pdf_engine {
namespace {

TEST(FitWithin, RoundsHalvesAwayAndNeverEnlarges) {
  struct Case {
    PictureSize in;
    std::uint32_t bound;
    PictureSize out;
  };
  // Three rows pin down the rounding. 1001 * 1200 / 1999 = 600.9 gives 601; 5 * 0.5 = 2.5 gives 3,
  // where rounding to even would give 2; and 3 * 64 / 5000 = 0.04 is lifted to 1.
  const std::vector<Case> cases = {
      {{4800, 1200}, 2400, {2400, 600}},  {{2400, 2400}, 2400, {2400, 2400}},
      {{3000, 2000}, 1200, {1200, 800}},  {{2000, 3000}, 1200, {800, 1200}},
      {{2000, 2000}, 1200, {1200, 1200}}, {{1000, 500}, 1200, {1000, 500}},
      {{1999, 1001}, 1200, {1200, 601}},  {{2400, 5}, 1200, {1200, 3}},
      {{5000, 3}, 64, {64, 1}},           {{3000, 4000}, 1200, {900, 1200}},
  };
  for (const auto& c : cases) {
    const PictureSize got = fit_within(c.in, c.bound);
    EXPECT_EQ(got, c.out) << c.in.width << "x" << c.in.height << " in " << c.bound << " gave "
                          << got.width << "x" << got.height;
  }
}

TEST(ScalePicture, KeepsLayoutDepthAndFlatColours) {
  for (const ScaleFilter filter : {ScaleFilter::Lanczos3, ScaleFilter::Triangle}) {
    for (const PixelLayout layout : {PixelLayout::Grey, PixelLayout::GreyAlpha, PixelLayout::Rgb, PixelLayout::Rgba}) {
      SCOPED_TRACE(static_cast<int>(layout));
      // Neither 97 / 20 nor 41 / 9 is a whole number, so the windows fall unevenly on the input.
      const auto picture = testing::solid_picture(97, 41, layout, {30, 130, 230, 255});
      const auto scaled = scale_picture(picture, {20, 9}, filter);
      EXPECT_EQ(scaled.width, 20u);
      EXPECT_EQ(scaled.height, 9u);
      EXPECT_EQ(scaled.layout, layout);
      EXPECT_EQ(scaled.depth, PixelDepth::U8);
      // Corner samples have windows cut off by the border, so an exact match here shows that the
      // weights are brought back to a sum of 1.
      EXPECT_EQ(testing::pixel_at(scaled, 0, 0), testing::pixel_at(picture, 0, 0));
      EXPECT_EQ(testing::pixel_at(scaled, 19, 8), testing::pixel_at(picture, 0, 0));
    }
  }
  DecodedPicture wide = make_picture(8, 8, PixelLayout::Rgb, PixelDepth::U16);
  for (std::size_t i = 0; i < wide.pixels.size(); i += 2) {
    const std::uint16_t value = 51234;
    std::memcpy(wide.pixels.data() + i, &value, 2);
  }
  const auto scaled16 = scale_picture(wide, {3, 3}, ScaleFilter::Lanczos3);
  EXPECT_EQ(scaled16.depth, PixelDepth::U16);
  std::uint16_t sample;
  // Byte 4 is the third 16-bit sample, the last channel of the first pixel.
  std::memcpy(&sample, scaled16.pixels.data() + 4, 2);
  EXPECT_EQ(sample, 51234);
}

TEST(ScalePicture, DownScalingKeepsRegionsInPlace) {
  // Large enough for parallel_rows to use several threads where the machine has them, unlike the
  // small pictures above.
  const auto picture = testing::quadrant_picture(4800, 1200, PixelLayout::Rgb);
  const auto scaled = scale_picture(picture, fit_within({4800, 1200}, 2400), ScaleFilter::Lanczos3);
  ASSERT_EQ(scaled.width, 2400u);
  ASSERT_EQ(scaled.height, 600u);
  // At half size a Lanczos window reaches 3 * 2 = 6 input pixels each way, so these points see one
  // flat colour and must match exactly.
  EXPECT_EQ(testing::pixel_at(scaled, 100, 100), testing::kRed);
  EXPECT_EQ(testing::pixel_at(scaled, 2300, 100), testing::kGreen);
  EXPECT_EQ(testing::pixel_at(scaled, 100, 500), testing::kBlue);
  EXPECT_EQ(testing::pixel_at(scaled, 2300, 500), testing::kWhite);
}

TEST(ScalePicture, TransparentPixelsLendNoColour) {
  // Left half opaque red, right half transparent green: the red must not turn greenish.
  DecodedPicture picture = make_picture(40, 4, PixelLayout::Rgba, PixelDepth::U8);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      std::uint8_t* p = picture.pixels.data() + (y * 40 + x) * 4;
      if (x < 20) { p[0] = 255; p[3] = 255; } else { p[1] = 255; p[3] = 0; }
    }
  }
  // Each output pixel spans 4 input pixels, and the triangle reaches 4 to each side. Output 4 is
  // centred at 18 and output 5 at 22, so both mix red with transparent green across the border at
  // 20.
  const auto scaled = scale_picture(picture, {10, 1}, ScaleFilter::Triangle);
  for (std::uint32_t x = 0; x < 10; ++x) {
    const auto pixel = testing::pixel_at(scaled, x, 0);
    // Pixels with no alpha show no colour, so only visible ones are checked.
    if (pixel[3] > 0) {
      EXPECT_EQ(pixel[1], 0) << "x " << x;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
