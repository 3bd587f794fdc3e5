/*
 * Reads an orientation value out of EXIF bytes and rebuilds a picture's pixels to match one. The
 * two halves meet only in the Orientation value: the caller takes it from the parser and passes it
 * to apply_orientation, which allocates the result and lets remap fill it. Parsing reports no
 * errors; input it can't follow ends as Identity, for which apply_orientation returns a plain
 * copy.
 */
#include "pictures/picture_orientation.hpp"

#include <cstring>

namespace pdf_engine {

namespace {

class ExifReader {
 public:
  ExifReader(std::span<const std::uint8_t> bytes, bool little_endian)
      : bytes_(bytes), little_(little_endian) {}

  bool u16(std::size_t at, std::uint32_t& value) const {
    // The first test keeps the subtraction from wrapping when the offset lies past the end, which
    // a damaged file can cause.
    if (at > bytes_.size() || bytes_.size() - at < 2) return false;
    value = little_ ? (bytes_[at] | bytes_[at + 1] << 8) : (bytes_[at] << 8 | bytes_[at + 1]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& value) const {
    std::uint32_t low, high;
    // The half stored first is the low one in little-endian data and the high one otherwise. Bytes
    // 0 0 0 8 read big-endian give high 0 and low 8, so 8.
    if (!u16(at, little_ ? low : high) || !u16(at + 2, little_ ? high : low)) return false;
    value = high << 16 | low;
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool little_;
};

constexpr std::uint32_t kOrientationTag = 0x0112;
constexpr std::uint32_t kShortType = 3;

}  // namespace

Orientation orientation_from_value(unsigned value) {
  if (value < 1 || value > 8) return Orientation::Identity;
  return static_cast<Orientation>(value);
}

Orientation orientation_from_exif(std::span<const std::uint8_t> exif) {
  // Offsets inside the block count from the byte order mark, so the prefix has to go before
  // anything is read.
  if (exif.size() >= 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif = exif.subspan(6);
  if (exif.size() < 8) return Orientation::Identity;
  bool little;
  if (exif[0] == 'I' && exif[1] == 'I') {
    little = true;
  } else if (exif[0] == 'M' && exif[1] == 'M') {
    little = false;
  } else {
    return Orientation::Identity;
  }
  const ExifReader read(exif, little);
  std::uint32_t magic = 0, ifd = 0, entries = 0;
  if (!read.u16(2, magic) || magic != 42 || !read.u32(4, ifd) || !read.u16(ifd, entries)) {
    return Orientation::Identity;
  }
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and follow the two-byte count: with the directory at 8 they start
    // at 10, 22, 34. Widening to size_t before adding keeps a large 32-bit offset from wrapping
    // where size_t is 64 bits.
    const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
    std::uint32_t tag = 0, type = 0, value = 0;
    if (!read.u16(entry, tag) || !read.u16(entry + 2, type)) break;
    if (tag != kOrientationTag) continue;
    // A short sits in the first two bytes of the four-byte value field in either byte order, hence
    // u16 and not u32. The first orientation entry settles the result, even when its type is
    // wrong.
    if (type != kShortType || !read.u16(entry + 8, value)) return Orientation::Identity;
    return orientation_from_value(value);
  }
  return Orientation::Identity;
}

namespace {

// Fills the output in reading order and computes for each place which input pixel belongs there.
// The output must already have swapped sides for the quarter turns, or the source coordinates
// would leave the input. For Rotate90 on a 3 x 2 picture, output (0, 0) takes input column 0, row
// 1.
template <std::size_t PixelBytes>
void remap(const DecodedPicture& in, DecodedPicture& out, Orientation orientation) {
  const std::size_t w = in.width, h = in.height;
  const std::uint8_t* src = in.pixels.data();
  std::uint8_t* dest = out.pixels.data();
  const std::size_t in_row = w * PixelBytes;
  for (std::size_t y = 0; y < out.height; ++y) {
    for (std::size_t x = 0; x < out.width; ++x, dest += PixelBytes) {
      std::size_t sx, sy;
      switch (orientation) {
        case Orientation::MirrorLeftRight: sx = w - 1 - x; sy = y; break;
        case Orientation::Rotate180: sx = w - 1 - x; sy = h - 1 - y; break;
        case Orientation::MirrorTopBottom: sx = x; sy = h - 1 - y; break;
        case Orientation::Transpose: sx = y; sy = x; break;
        case Orientation::Rotate90: sx = y; sy = h - 1 - x; break;
        case Orientation::Transverse: sx = w - 1 - y; sy = h - 1 - x; break;
        case Orientation::Rotate270: sx = w - 1 - y; sy = x; break;
        default: sx = x; sy = y; break;
      }
      std::memcpy(dest, src + sy * in_row + sx * PixelBytes, PixelBytes);
    }
  }
}

}  // namespace

DecodedPicture apply_orientation(const DecodedPicture& picture, Orientation orientation) {
  if (orientation == Orientation::Identity) return picture;
  const bool swaps = orientation == Orientation::Transpose || orientation == Orientation::Rotate90 ||
                     orientation == Orientation::Transverse || orientation == Orientation::Rotate270;
  DecodedPicture out = make_picture(swaps ? picture.height : picture.width,
                                    swaps ? picture.width : picture.height, picture.layout,
                                    picture.depth);
  // Fixes the pixel size at compile time for remap's copy; a size without its own case is copied
  // as 16 bytes.
  switch (picture.bytes_per_pixel()) {
    case 1: remap<1>(picture, out, orientation); break;
    case 2: remap<2>(picture, out, orientation); break;
    case 3: remap<3>(picture, out, orientation); break;
    case 4: remap<4>(picture, out, orientation); break;
    case 6: remap<6>(picture, out, orientation); break;
    case 8: remap<8>(picture, out, orientation); break;
    case 12: remap<12>(picture, out, orientation); break;
    default: remap<16>(picture, out, orientation); break;
  }
  return out;
}

}  // namespace pdf_engine
