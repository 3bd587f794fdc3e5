/*
 * Checks picture previews by writing a picture file, asking for its preview and decoding the PNG
 * that comes back. Most tests call preview_picture directly and compare size, layout, depth or a
 * sample pixel with what was written. The limits on the bound are tested apart from any file,
 * through preview_bound. The last test sends the request through dispatch_command, so argument
 * reading and the form of the reply are covered as well.
 */
#include "core/picture_preview.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/core_test_support.hpp"
#include "pictures/picture_codecs.hpp"
#include "pictures/test_pictures.hpp"

namespace app_core {
namespace {

namespace fs = std::filesystem;
using pdf_engine::DecodedPicture;
using pdf_engine::PixelDepth;
using pdf_engine::PixelLayout;
using pdf_engine::testing::TempFolder;

// A failed decode is recorded without ending the test, and the empty picture returned then fails
// the caller's own checks instead of an absent value being read.
DecodedPicture decoded_png(const std::vector<std::uint8_t>& bytes) {
  auto decoded = pdf_engine::decode_png(bytes);
  EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error());
  return decoded ? std::move(decoded->picture) : DecodedPicture{};
}

// Answers {0, 0} when no preview was made, a size that matches none of the expected ones.
std::pair<std::uint32_t, std::uint32_t> preview_size(const fs::path& file, std::uint32_t bound) {
  auto png = preview_picture(file, bound);
  EXPECT_TRUE(png) << (png ? "" : png.error());
  if (!png) return {0, 0};
  DecodedPicture picture = decoded_png(*png);
  return {picture.width, picture.height};
}

TEST(PreviewBound, DefaultsAndLimits) {
  // An absent max takes the default of 1200, while 0 is a given value and is raised to 64. The
  // pairs 64 and 65, then 2400 and 2401, sit on the edges of the range.
  const std::pair<std::optional<std::uint32_t>, std::uint32_t> cases[] = {
      {std::nullopt, 1200}, {0, 64}, {10, 64}, {64, 64}, {65, 65}, {2400, 2400}, {2401, 2400}, {4294967295u, 2400}};
  for (const auto& [max, bound] : cases) EXPECT_EQ(preview_bound(max), bound) << (max ? *max : 0);
}

TEST(PicturePreview, FitsTheLongerSideAndNeverEnlarges) {
  TempFolder dir;
  struct Case {
    std::uint32_t width, height, bound, out_width, out_height;
  };
  // The shorter side is scaled and rounded: 1001 * 1200 / 1999 is 600.9, giving 601, and 5 * 1200
  // / 2400 is 2.5, giving 3. For 5000 x 3 at 64 the result would round to 0, so it is held at 1.
  // 1000 x 500 is already within 1200 and keeps its size.
  const Case cases[] = {
      {3000, 2000, 1200, 1200, 800}, {2000, 3000, 1200, 800, 1200}, {2000, 2000, 1200, 1200, 1200},
      {1000, 500, 1200, 1000, 500},  {1200, 1200, 1200, 1200, 1200}, {1999, 1001, 1200, 1200, 601},
      {2400, 5, 1200, 1200, 3},      {5000, 3, 64, 64, 1},
  };
  for (const Case& c : cases) {
    fs::path file = dir / ("p" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".png");
    pdf_engine::testing::write_png_file(file, pdf_engine::testing::solid_picture(
                                                  c.width, c.height, PixelLayout::Grey, pdf_engine::testing::kWhite));
    EXPECT_EQ(preview_size(file, c.bound), (std::pair<std::uint32_t, std::uint32_t>{c.out_width, c.out_height}))
        << c.width << "x" << c.height;
  }
}

TEST(PicturePreview, ReadsEverySupportedFormatUpright) {
  TempFolder dir;
  using namespace pdf_engine::testing;
  DecodedPicture rgba = quadrant_picture(30, 20, PixelLayout::Rgba);
  // JPEG has no alpha channel, so a picture without one is needed beside the RGBA one.
  DecodedPicture rgb = quadrant_picture(30, 20, PixelLayout::Rgb);
  write_png_file(dir / "a.png", rgba);
  write_jpeg_file(dir / "a.jpg", rgb);
  write_webp_file(dir / "a.webp", rgba);
  write_gif_file(dir / "a.gif", rgba);
  write_tiff_file(dir / "a.tiff", rgb);
  write_bmp_file(dir / "a.bmp", rgb);
  for (const char* name : {"a.png", "a.jpg", "a.webp", "a.gif", "a.tiff", "a.bmp"}) {
    // 30 x 20 lies within 64, so the size must come through unchanged, and the answer is a PNG
    // whatever format was read.
    auto png = preview_picture(dir / name, 64);
    ASSERT_TRUE(png) << name << ": " << png.error();
    DecodedPicture picture = decoded_png(*png);
    EXPECT_EQ(picture.width, 30u) << name;
    EXPECT_EQ(picture.height, 20u) << name;
    // Pixel (2, 2) is well inside the 15 x 10 top left quadrant. Limits instead of exact values
    // leave room for lossy JPEG, and testing both the first and third channel would catch swapped
    // channels.
    Rgba top_left = pixel_at(picture, 2, 2);
    EXPECT_GT(top_left[0], 200) << name;
    EXPECT_LT(top_left[2], 60) << name;
  }

  // Stored 400 x 300 with an orientation that turns it a quarter: previewed 90 x 120.
  write_jpeg_file(dir / "turned.jpg", quadrant_picture(400, 300, PixelLayout::Rgb), 6);
  // Turned upright the picture is 300 x 400, and 120 / 400 gives 0.3, so 300 becomes 90. Without
  // the turn the result would be 120 x 90.
  EXPECT_EQ(preview_size(dir / "turned.jpg", 120), (std::pair<std::uint32_t, std::uint32_t>{90, 120}));
}

TEST(PicturePreview, KeepsSixteenBitGrey) {
  TempFolder dir;
  // 100 x 50 is larger than the bound of 64, so the picture really is scaled (50 * 64 / 100 = 32)
  // and the depth has to survive that step.
  DecodedPicture grey = pdf_engine::make_picture(100, 50, PixelLayout::Grey, PixelDepth::U16);
  pdf_engine::testing::write_png_file(dir / "deep.png", grey);
  auto png = preview_picture(dir / "deep.png", 64);
  ASSERT_TRUE(png) << png.error();
  DecodedPicture out = decoded_png(*png);
  EXPECT_EQ(out.layout, PixelLayout::Grey);
  EXPECT_EQ(out.depth, PixelDepth::U16);
  EXPECT_EQ(out.width, 64u);
  EXPECT_EQ(out.height, 32u);
}

TEST(PicturePreview, FailuresAreSentences) {
  TempFolder dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir / "notes.png") << "just some text\n";
  auto text = preview_picture(dir / "notes.png", 1200);
  ASSERT_FALSE(text);
  // rfind from position 0 is a test for a prefix; the reason after the colon is left open.
  EXPECT_EQ(text.error().rfind("Could not read the picture " + (dir / "notes.png").native() + ": ", 0), 0u) << text.error();
  auto missing = preview_picture(dir / "missing.png", 1200);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not read " + (dir / "missing.png").native() + ": No such file or directory (os error 2)");
}

TEST(PicturePreview, TheCommandAnswersPngBytes) {
  TempFolder dir;
  pdf_engine::testing::write_png_file(dir / "big.png", pdf_engine::testing::solid_picture(
                                                            1500, 300, PixelLayout::Rgb, pdf_engine::testing::kRed));
  auto core = testing::fake_core(std::make_shared<testing::FakeEngine>());
  // The arguments go as an array holding only the path. With max left out the bound is 1200, so
  // 1500 x 300 becomes 1200 x 240.
  Reply reply = dispatch_command(*core, "picture_preview", JsonValue(JsonValue::Array{JsonValue((dir / "big.png").native())}));
  ASSERT_TRUE(reply.is_bytes()) << testing::json_text(reply);
  DecodedPicture picture = decoded_png(reply.byte_data());
  EXPECT_EQ(picture.width, 1200u);
  EXPECT_EQ(picture.height, 240u);
  // -1 does not fit an unsigned number, so the answer is a bad request and not a failure to read
  // "x".
  EXPECT_EQ(testing::error_of(dispatch_command(*core, "picture_preview", testing::json(R"({"path":"x","max":-1})"))).rfind("Bad request: ", 0), 0u);
}

}  // namespace
}  // namespace app_core
