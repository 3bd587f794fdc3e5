/*
 * Exercises the blend, the PNG and JPEG writers and the two ways of creating a file, mostly by
 * writing into a TempFolder and reading the result back. PNG output is compared byte for byte,
 * while JPEG output is checked for layout, for single pixels or within a tolerance. Failure cases
 * check the reported error and, where a file or link is at stake, what is left on disk.
 */
#include "pictures/picture_write.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "pictures/picture_read.hpp"
#include "pictures/test_pictures.hpp"

namespace pdf_engine {
namespace {

using testing::TempFolder;

TEST(FlattenOntoWhite, BlendsByAlphaAndKeepsOpaquePictures) {
  DecodedPicture picture = make_picture(3, 1, PixelLayout::Rgba, PixelDepth::U8);
  // Three pixels: opaque red, red at alpha 128 and fully transparent black, which must come out as
  // pure white.
  const std::uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 128, 0, 0, 0, 0};
  std::copy(std::begin(pixels), std::end(pixels), picture.pixels.begin());
  const DecodedPicture flat = flatten_onto_white(picture);
  EXPECT_EQ(flat.layout, PixelLayout::Rgb);
  EXPECT_EQ(flat.pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 127, 127, 255, 255, 255}));

  const auto opaque = testing::quadrant_picture(6, 6, PixelLayout::Rgb);
  EXPECT_EQ(flatten_onto_white(opaque).pixels, opaque.pixels);
}

TEST(WritePicture, PngKeepsTheLayoutAndJpegGoesOverWhite) {
  TempFolder folder;
  DecodedPicture grey_alpha = make_picture(9, 7, PixelLayout::GreyAlpha, PixelDepth::U16);
  // The values wrap at 256 (byte 20 holds 260 - 256 = 4), and the two bytes of each sample differ,
  // so a byte order that changed between writing and reading would show.
  for (std::size_t i = 0; i < grey_alpha.pixels.size(); ++i) grey_alpha.pixels[i] = static_cast<std::uint8_t>(i * 13);
  ASSERT_TRUE(write_picture(grey_alpha, "png", folder / "g.png"));
  auto png = read_picture_file(folder / "g.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->picture.layout, PixelLayout::GreyAlpha);
  EXPECT_EQ(png->picture.depth, PixelDepth::U16);
  EXPECT_EQ(png->picture.pixels, grey_alpha.pixels);

  // The hidden colour is black, so merely dropping the alpha would give black instead of white.
  const auto transparent = testing::solid_picture(16, 16, PixelLayout::Rgba, {0, 0, 0, 0});
  ASSERT_TRUE(write_picture(transparent, "jpg", folder / "t.jpg"));
  auto jpeg = read_picture_file(folder / "t.jpg");
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->picture.layout, PixelLayout::Rgb);
  EXPECT_EQ(testing::pixel_at(jpeg->picture, 8, 8), testing::kWhite);

  auto other = write_picture(transparent, "gif", folder / "t.gif");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message, "gif is not a picture format this app writes");
}

TEST(WriteJpeg, ClampsQualityAndRefusesImpossibleSizes) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(32, 32, PixelLayout::Rgb);
  // 0 and 101 lie just outside the range 1 to 100, and 255 is the largest value the type holds.
  // Later rounds also replace the file of the round before.
  for (const std::uint8_t quality : {0, 1, 90, 101, 255}) {
    ASSERT_TRUE(write_jpeg(picture, quality, folder / "q.jpg")) << int(quality);
    ASSERT_TRUE(read_picture_file(folder / "q.jpg"));
  }
  // JPEG stores each side in 16 bits, at most 65535, so 70000 fails in the encoder, after the file
  // has been created, and the removal is exercised too.
  const auto too_wide = testing::solid_picture(70000, 1, PixelLayout::Rgb, testing::kRed);
  auto refused = write_jpeg(too_wide, 90, folder / "wide.jpg");
  ASSERT_FALSE(refused);
  // rfind with position 0 asks whether the message starts with this text; the codec's own reason
  // after it is left open.
  EXPECT_EQ(refused.error().message.rfind("Could not write " + (folder / "wide.jpg").string() + ": ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder / "wide.jpg"));  // nothing half-written stays
}

TEST(WriteJpeg, FileFailuresCarryTheSystemError) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(8, 8, PixelLayout::Rgb);
  // The parent folder is absent, so the open itself fails with ENOENT, number 2.
  const auto path = folder / "no-such-folder" / "a.jpg";
  auto result = write_jpeg(picture, 90, path);
  ASSERT_FALSE(result);
  EXPECT_EQ(error_text(result.error()),
            "Could not write " + path.string() + ": No such file or directory (os error 2)");
}

TEST(WriteJpeg, PrivateFilesAreNewOwnAndNeverFollowLinks) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(8, 8, PixelLayout::Rgb);
  const auto path = folder / "private.jpg";
  ASSERT_TRUE(write_jpeg(picture, 90, path, FileCreation::PrivateTemp));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A leftover file of our own is replaced.
  ASSERT_TRUE(write_jpeg(picture, 90, path, FileCreation::PrivateTemp));

  const auto target = folder / "target.txt";
  testing::write_bytes(target, {'k', 'e', 'e', 'p'});
  const auto link = folder / "link.jpg";
  std::filesystem::create_symlink(target, link);
  // The link leads to a file of our own, yet it is refused: the exclusive open fails on the name,
  // and lstat then sees a link, not a regular file.
  auto refused = write_jpeg(picture, 90, link, FileCreation::PrivateTemp);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Could not write " + link.string());
  EXPECT_EQ(std::filesystem::file_size(target), 4u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// From quality 90 up the colours keep full resolution, so even a two by two picture keeps
// four different colours apart.
TEST(WriteJpeg, HighQualityKeepsTheColoursOfTinyPictures) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(2, 2, PixelLayout::Rgb);
  ASSERT_TRUE(write_jpeg(picture, 90, folder / "tiny.jpg"));
  auto read = read_picture_file(folder / "tiny.jpg");
  ASSERT_TRUE(read);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 2; ++x) {
      const auto want = testing::pixel_at(picture, x, y), got = testing::pixel_at(read->picture, x, y);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 40) << x << "," << y << " channel " << c;
    }
  }
}

TEST(EncodePngBytes, RefusesFloatPictures) {
  const auto picture = make_picture(2, 2, PixelLayout::Rgb, PixelDepth::F32);
  auto result = encode_png_bytes(picture, PngCompression::Fast);
  ASSERT_FALSE(result);
  EXPECT_FALSE(result.error().empty());
  auto ok = encode_png_bytes(testing::quadrant_picture(4, 4, PixelLayout::Rgba), PngCompression::Fast);
  ASSERT_TRUE(ok);
  // Byte 0 of the PNG signature is 0x89, and the letters PNG follow it.
  EXPECT_EQ((*ok)[1], 'P');
}

}  // namespace
}  // namespace pdf_engine
