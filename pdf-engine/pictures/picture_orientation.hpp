#pragma once
// The eight EXIF orientations: reading the tag from an EXIF block and turning a picture upright.

#include <cstdint>
#include <span>

#include "pictures/decoded_picture.hpp"

namespace pdf_engine {

// EXIF values 1 to 8: how the stored picture must be turned or mirrored to stand upright.
enum class Orientation : std::uint8_t {
  Identity = 1,
  MirrorLeftRight = 2,
  Rotate180 = 3,
  MirrorTopBottom = 4,
  Transpose = 5,        // mirror left to right, then a quarter turn anticlockwise
  Rotate90 = 6,         // a quarter turn clockwise
  Transverse = 7,       // mirror left to right, then a quarter turn clockwise
  Rotate270 = 8,        // a quarter turn anticlockwise
};

// The orientation tag of a TIFF-structured EXIF block (with or without the "Exif\0\0" prefix).
// Anything unreadable gives the identity.
Orientation orientation_from_exif(std::span<const std::uint8_t> exif);

// A value of the orientation tag itself; values outside 1..8 give the identity.
Orientation orientation_from_value(unsigned value);

// The picture turned upright; width and height swap for the quarter turns.
DecodedPicture apply_orientation(const DecodedPicture& picture, Orientation orientation);

}  // namespace pdf_engine
