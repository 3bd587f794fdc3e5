/*
 * Checks the pixel remapping against hand-written results for all eight orientations, and the EXIF
 * parser against small blocks built byte by byte. The damaged blocks are copies of the valid
 * big-endian one with a single change, so each points at one check in the parser.
 */
#include "pictures/picture_orientation.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

// A 3 x 2 grey picture whose samples are 1..6 in reading order:
//   1 2 3
//   4 5 6
DecodedPicture numbered() {
  DecodedPicture picture = make_picture(3, 2, PixelLayout::Grey, PixelDepth::U8);
  for (std::uint8_t i = 0; i < 6; ++i) picture.pixels[i] = static_cast<std::uint8_t>(i + 1);
  return picture;
}

TEST(ApplyOrientation, EachOfTheEightOrientations) {
  struct Case {
    Orientation orientation;
    std::uint32_t width, height;
    std::vector<std::uint8_t> pixels;
  };
  // The samples are all different, so a wrong turn or mirror shows in the order. Transverse, for
  // example, starts with the input's last column and last row, 6, then takes 3 from the row above.
  const std::vector<Case> cases = {
      {Orientation::Identity, 3, 2, {1, 2, 3, 4, 5, 6}},
      {Orientation::MirrorLeftRight, 3, 2, {3, 2, 1, 6, 5, 4}},
      {Orientation::Rotate180, 3, 2, {6, 5, 4, 3, 2, 1}},
      {Orientation::MirrorTopBottom, 3, 2, {4, 5, 6, 1, 2, 3}},
      {Orientation::Transpose, 2, 3, {1, 4, 2, 5, 3, 6}},
      {Orientation::Rotate90, 2, 3, {4, 1, 5, 2, 6, 3}},
      {Orientation::Transverse, 2, 3, {6, 3, 5, 2, 4, 1}},
      {Orientation::Rotate270, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const auto& c : cases) {
    // Adds the orientation's number to a failure message, since all cases share the same
    // expectations.
    SCOPED_TRACE(static_cast<int>(c.orientation));
    const DecodedPicture turned = apply_orientation(numbered(), c.orientation);
    EXPECT_EQ(turned.width, c.width);
    EXPECT_EQ(turned.height, c.height);
    EXPECT_EQ(turned.pixels, c.pixels);
  }
}

TEST(OrientationFromExif, ReadsBothByteOrdersAndToleratesDamage) {
  // Header in bytes 0 to 7, entry count in 8 and 9, then one entry: tag at 10, type at 12, count
  // at 14, value at 18.
  const std::vector<std::uint8_t> big = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                                         0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  const std::vector<std::uint8_t> little = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                            0x12, 0x01, 3, 0, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> prefixed = {'E', 'x', 'i', 'f', 0, 0};
  prefixed.insert(prefixed.end(), big.begin(), big.end());
  EXPECT_EQ(orientation_from_exif(big), Orientation::Rotate90);
  EXPECT_EQ(orientation_from_exif(little), Orientation::Rotate270);
  EXPECT_EQ(orientation_from_exif(prefixed), Orientation::Rotate90);

  // Twelve bytes end just after the tag, so reading the type fails and the loop stops.
  std::vector<std::uint8_t> cut(big.begin(), big.begin() + 12);
  EXPECT_EQ(orientation_from_exif(cut), Orientation::Identity);
  std::vector<std::uint8_t> far_ifd = big;
  far_ifd[4] = 0x7f;  // IFD offset far past the end
  EXPECT_EQ(orientation_from_exif(far_ifd), Orientation::Identity);
  std::vector<std::uint8_t> out_of_range = big;
  // Byte 19 is the low half of the big-endian value, which turns 6 into 9.
  out_of_range[19] = 9;
  EXPECT_EQ(orientation_from_exif(out_of_range), Orientation::Identity);
  EXPECT_EQ(orientation_from_exif({}), Orientation::Identity);
}

}  // namespace
}  // namespace pdf_engine
