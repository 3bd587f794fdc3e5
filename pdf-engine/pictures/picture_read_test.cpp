/*
 * Tests reading pictures by writing real files into a temporary folder and reading them back
 * through read_picture_file. The cases cover formats, layouts, depths, orientation, error wording,
 * oversized headers and concurrent reads. The last test calls decode_picture_bytes directly with
 * damaged bytes and a fixed format. Helpers here patch the size fields of small valid PNG and JPEG
 * files, so that a tiny file claims a huge picture.
 */
#include "pictures/picture_read.hpp"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "pictures/test_pictures.hpp"

namespace pdf_engine {
namespace {

using testing::Rgba;
using testing::TempFolder;

// The tolerance is absolute and applies to each channel by itself, alpha included; 0 demands an
// exact match.
void expect_near(Rgba actual, Rgba expected, int tolerance) {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
  }
}

// One round trip: write stores a picture of source_layout under the name file, and reading it back
// must give read_layout. The two layouts differ where a codec drops or adds channels, as with
// WebP, whose opaque RGBA input comes back as RGB.
struct FormatCase {
  const char* name;
  const char* file;
  // JPEG and TIFF are wrapped in lambdas because their writers are also called with further
  // arguments elsewhere, while this signature passes just the path and the picture.
  std::function<void(const std::filesystem::path&, const DecodedPicture&)> write;
  PixelLayout source_layout;
  PixelLayout read_layout;
  // Largest difference allowed per channel: 0 for the formats expected to come back exactly, 12
  // for JPEG, which is lossy.
  int tolerance;
};

TEST(ReadPictureFile, ReadsEveryFormatWithItsSizeAndColours) {
  const std::vector<FormatCase> cases = {
      {"png", "a.png", testing::write_png_file, PixelLayout::Rgb, PixelLayout::Rgb, 0},
      {"jpeg", "a.jpg", [](auto& p, auto& pic) { testing::write_jpeg_file(p, pic); },
       PixelLayout::Rgb, PixelLayout::Rgb, 12},
      {"webp", "a.webp", testing::write_webp_file, PixelLayout::Rgba, PixelLayout::Rgb, 0},  // opaque
      {"tiff", "a.tif", [](auto& p, auto& pic) { testing::write_tiff_file(p, pic); },
       PixelLayout::Rgb, PixelLayout::Rgb, 0},
      {"gif", "a.gif", testing::write_gif_file, PixelLayout::Rgba, PixelLayout::Rgba, 0},
      {"bmp", "a.bmp", testing::write_bmp_file, PixelLayout::Rgb, PixelLayout::Rgb, 0},
  };
  TempFolder folder;
  // One folder serves all cases, so each case needs its own file name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / c.file;
    c.write(path, testing::quadrant_picture(48, 32, c.source_layout));
    auto read = read_picture_file(path);
    ASSERT_TRUE(read) << error_text(read.error());
    EXPECT_EQ(read->picture.width, 48u);
    EXPECT_EQ(read->picture.height, 32u);
    EXPECT_EQ(read->picture.layout, c.read_layout);
    EXPECT_EQ(read->picture.depth, PixelDepth::U8);
    EXPECT_FALSE(read->oriented);
    // The four points lie near the corners, away from the middle lines where colours meet, so JPEG
    // blending at those edges does not reach them. Four different colours also reveal a flipped
    // picture or swapped channels.
    expect_near(testing::pixel_at(read->picture, 4, 4), testing::kRed, c.tolerance);
    expect_near(testing::pixel_at(read->picture, 44, 4), testing::kGreen, c.tolerance);
    expect_near(testing::pixel_at(read->picture, 4, 28), testing::kBlue, c.tolerance);
    expect_near(testing::pixel_at(read->picture, 44, 28), testing::kWhite, c.tolerance);
  }
}

TEST(ReadPictureFile, KeepsLayoutsAndDepths) {
  TempFolder folder;
  DecodedPicture grey16 = make_picture(5, 3, PixelLayout::Grey, PixelDepth::U16);
  // 40000 is 0x9c40, too large for 8 bits and with two different bytes, so both a cut to 8 bits
  // and a missed byte swap would show. PNG stores 16-bit samples big-endian, while pixels holds
  // them in the machine's own order.
  const std::uint16_t sample = 40000;
  std::memcpy(grey16.pixels.data(), &sample, 2);
  testing::write_png_file(folder / "grey16.png", grey16);
  auto png = read_picture_file(folder / "grey16.png");
  ASSERT_TRUE(png) << error_text(png.error());
  EXPECT_EQ(png->picture.layout, PixelLayout::Grey);
  EXPECT_EQ(png->picture.depth, PixelDepth::U16);
  EXPECT_EQ(png->picture.pixels, grey16.pixels);

  DecodedPicture rgba16 = make_picture(4, 4, PixelLayout::Rgba, PixelDepth::U16);
  // The picture has 4 x 4 x 4 x 2 = 128 bytes, and multiplying by the odd number 7 gives each a
  // different value modulo 256. A swapped byte, channel or row therefore breaks the comparison
  // below, as would multiplying the colours by alpha.
  for (std::size_t i = 0; i < rgba16.pixels.size(); ++i) rgba16.pixels[i] = static_cast<std::uint8_t>(i * 7);
  testing::write_tiff_file(folder / "rgba16.tiff", rgba16);
  auto tiff = read_picture_file(folder / "rgba16.tiff");
  ASSERT_TRUE(tiff) << error_text(tiff.error());
  EXPECT_EQ(tiff->picture.layout, PixelLayout::Rgba);
  EXPECT_EQ(tiff->picture.depth, PixelDepth::U16);
  EXPECT_EQ(tiff->picture.pixels, rgba16.pixels);

  // Stored white-is-zero, which only libtiff's general reader handles.
  testing::write_tiff_file(folder / "inverted.tif", testing::solid_picture(6, 6, PixelLayout::Grey, {200, 200, 200, 255}),
                           1, true);
  auto inverted = read_picture_file(folder / "inverted.tif");
  ASSERT_TRUE(inverted) << error_text(inverted.error());
  // If the inversion were not undone, 200 would come back as 255 - 200 = 55, far outside the
  // tolerance of 1.
  expect_near(testing::pixel_at(inverted->picture, 2, 2), {200, 200, 200, 255}, 1);

  testing::write_jpeg_file(folder / "grey.jpg", testing::solid_picture(16, 16, PixelLayout::Grey, {90, 90, 90, 255}));
  auto grey_jpeg = read_picture_file(folder / "grey.jpg");
  ASSERT_TRUE(grey_jpeg) << error_text(grey_jpeg.error());
  EXPECT_EQ(grey_jpeg->picture.layout, PixelLayout::Rgb);  // written as RGB by the helper
}

TEST(ReadPictureFile, TransparencySurvivesGifAndWebp) {
  TempFolder folder;
  DecodedPicture picture = testing::solid_picture(8, 8, PixelLayout::Rgba, {10, 20, 30, 255});
  picture.pixels[3] = 0;  // the top left pixel is fully transparent
  testing::write_gif_file(folder / "t.gif", picture);
  testing::write_webp_file(folder / "t.webp", picture);
  for (const char* name : {"t.gif", "t.webp"}) {
    SCOPED_TRACE(name);
    auto read = read_picture_file(folder / name);
    ASSERT_TRUE(read) << error_text(read.error());
    // Only alpha is checked at the transparent pixel; this test makes no demand on the colour
    // beneath it.
    EXPECT_EQ(testing::pixel_at(read->picture, 0, 0)[3], 0);
    EXPECT_EQ(testing::pixel_at(read->picture, 5, 5), (Rgba{10, 20, 30, 255}));
    EXPECT_TRUE(has_transparent_pixel(read->picture));
  }
}

TEST(ReadPictureFile, ContentDecidesOverTheExtension) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(16, 16, PixelLayout::Rgb);
  testing::write_png_file(folder / "really-a-png.jpg", picture);
  testing::write_jpeg_file(folder / "no-extension", picture);
  // The first name contradicts the content and the second gives no hint at all, so both reads
  // succeed only if the first bytes are consulted.
  for (const char* name : {"really-a-png.jpg", "no-extension"}) {
    auto read = read_picture_file(folder / name);
    ASSERT_TRUE(read) << name << ": " << error_text(read.error());
    EXPECT_EQ(read->picture.width, 16u);
  }
}

TEST(ReadPictureFile, FailuresNameThePathAndTheReason) {
  TempFolder folder;
  // Both text files hold the same bytes and differ only in extension. With .png the extension
  // picks a codec, which then fails with its own reason; with .xyz no format is found and no codec
  // runs.
  const auto text = folder / "notes.png";
  testing::write_bytes(text, {'h', 'e', 'l', 'l', 'o'});
  const auto unknown = folder / "notes.xyz";
  testing::write_bytes(unknown, {'h', 'e', 'l', 'l', 'o'});
  auto truncated_bytes = testing::png_bytes(testing::quadrant_picture(64, 64, PixelLayout::Rgb));
  // The first half still carries the PNG signature, so the failure comes from the codec and not
  // from format detection.
  truncated_bytes.resize(truncated_bytes.size() / 2);
  const auto truncated = folder / "half.png";
  testing::write_bytes(truncated, truncated_bytes);
  const auto missing = folder / "missing.png";

  auto read_text = read_picture_file(text);
  ASSERT_FALSE(read_text);
  // rfind with position 0 can match only at the start, so a result of 0 means the message begins
  // with this prefix. The codec's own wording after it is left open.
  EXPECT_EQ(read_text.error().message.rfind("Could not read the picture " + text.string() + ": ", 0), 0u)
      << read_text.error().message;
  // The file itself was read without trouble, so there is no system error to attach as a cause.
  EXPECT_EQ(read_text.error().cause, nullptr);

  auto read_unknown = read_picture_file(unknown);
  ASSERT_FALSE(read_unknown);
  EXPECT_EQ(read_unknown.error().message,
            "Could not read the picture " + unknown.string() + ": the picture format could not be recognised");

  auto read_truncated = read_picture_file(truncated);
  ASSERT_FALSE(read_truncated);
  EXPECT_EQ(read_truncated.error().message.rfind("Could not read the picture ", 0), 0u);

  auto read_missing = read_picture_file(missing);
  ASSERT_FALSE(read_missing);
  // The full error text is compared here, so the system's reason is checked along with the path.
  EXPECT_EQ(error_text(read_missing.error()),
            "Could not read " + missing.string() + ": No such file or directory (os error 2)");

  // For a folder just the outer message is compared, which leaves the system's reason out of the
  // check.
  auto read_folder = read_picture_file(folder.path());
  ASSERT_FALSE(read_folder);
  EXPECT_EQ(read_folder.error().message, "Could not read " + folder.path().string());

  // A named pipe without a writer must not block the reader.
  const auto pipe = folder / "pipe.png";
  // The .png name gives the pipe a known extension, so the refusal has to come from the kind of
  // file and not from an unknown format.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto read_pipe = read_picture_file(pipe);
  ASSERT_FALSE(read_pipe);
  EXPECT_EQ(read_pipe.error().message, "Could not read the picture " + pipe.string() + ": it is not a regular file");
}

// Big-endian helpers for hand-made headers.
void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  // The highest byte goes first: 100000 is 0x000186a0 and is appended as 00 01 86 a0. The counter
  // must be signed, since the loop ends when it drops below 0.
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The pixel data stays that of the 2 x 2 picture; only the claimed size changes. Without a
// matching checksum, a decoder could reject the header as corrupt before the size check under test
// is reached.
std::vector<std::uint8_t> png_claiming(std::uint32_t width, std::uint32_t height) {
  // A real small PNG with its IHDR size rewritten (and its checksum fixed).
  auto bytes = testing::png_bytes(testing::solid_picture(2, 2, PixelLayout::Rgba, testing::kRed));
  std::vector<std::uint8_t> size;
  put32(size, width);
  put32(size, height);
  // The 8-byte signature, 4-byte chunk length and 4-byte chunk type come first, so width starts at
  // offset 16 and height at 20.
  std::copy(size.begin(), size.end(), bytes.begin() + 16);
  std::uint32_t crc = 0xffffffffu;
  // The PNG checksum covers the chunk type and its data but not the length: 4 + 13 = 17 bytes,
  // offsets 12 to 28. The stored checksum follows at 29.
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= bytes[i];
    // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // mixed in only for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xffffffffu;
  std::vector<std::uint8_t> crc_bytes;
  put32(crc_bytes, crc);
  std::copy(crc_bytes.begin(), crc_bytes.end(), bytes.begin() + 29);
  return bytes;
}

// Needs no checksum repair, as a JPEG frame header carries none.
std::vector<std::uint8_t> jpeg_claiming(std::uint16_t width, std::uint16_t height) {
  auto bytes = testing::jpeg_bytes(testing::solid_picture(8, 8, PixelLayout::Rgb, testing::kRed));
  // Starts after the two-byte start marker. The i + 8 bound keeps the furthest write, the low byte
  // of the width, inside the buffer.
  for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {  // baseline frame header
      // Marker, segment length and sample precision take five bytes, then height comes before
      // width, high byte first: 65000 is 0xfde8 and is stored as fd e8.
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return bytes;
}

TEST(ReadPictureFile, RefusesPicturesThatClaimTooManyPixelsBeforeDecoding) {
  TempFolder folder;
  std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xff, 0xff, 0xff, 0xff, 0x00, 0, 0,
                                   0x2c, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0x00, 0x08};
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                   0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 1, 0, 24, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Even at one byte per pixel, 100000 x 100000 needs 10,000,000,000 bytes against the 536,870,912
  // allowed, although the files themselves are tiny.
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> bombs = {
      {"bomb.png", png_claiming(100000, 100000)},
      {"bomb.jpg", jpeg_claiming(65000, 65000)},
      {"bomb.gif", gif},
      {"bomb.bmp", bmp},
  };
  for (const auto& [name, bytes] : bombs) {
    SCOPED_TRACE(name);
    testing::write_bytes(folder / name, bytes);
    auto read = read_picture_file(folder / name);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message.rfind("Could not read the picture ", 0), 0u) << read.error().message;
    // Naming the limit proves that the size check refused the picture. A decoder that merely ran
    // out of data would also fail, but with another reason.
    EXPECT_NE(read.error().message.find("512 MiB"), std::string::npos) << read.error().message;
  }
}

// Eight threads run 25 rounds of four reads each, 800 reads in all, mixing successes with failures
// so that error text shared between threads would surface under the wrong file name.
TEST(ReadPictureFile, ManyThreadsReadAtOnceWithTheirOwnErrors) {
  TempFolder folder;
  testing::write_png_file(folder / "good.png", testing::quadrant_picture(64, 48, PixelLayout::Rgb));
  testing::write_jpeg_file(folder / "good.jpg", testing::quadrant_picture(64, 48, PixelLayout::Rgb));
  auto half_png = testing::png_bytes(testing::quadrant_picture(64, 48, PixelLayout::Rgb));
  half_png.resize(half_png.size() / 2);
  testing::write_bytes(folder / "bad.png", half_png);
  testing::write_bytes(folder / "bad.jpg", {0xff, 0xd8, 0xff, 0xe0, 0, 2});
  // The threads only count mismatches here; the single check runs after they have ended. The
  // counter and the folder are captured by reference and declared before threads, so they outlive
  // the threads on every way out.
  std::atomic<int> wrong{0};
  std::vector<std::jthread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 25; ++round) {
        auto png = read_picture_file(folder / "good.png");
        auto jpeg = read_picture_file(folder / "good.jpg");
        auto bad_png = read_picture_file(folder / "bad.png");
        auto bad_jpeg = read_picture_file(folder / "bad.jpg");
        if (!png || png->picture.width != 64 || !jpeg || jpeg->picture.height != 48) ++wrong;
        // A successful read is already wrong, and testing for it first keeps error() from being
        // called on a result that holds a picture.
        if (bad_png || bad_png.error().message.find("bad.png") == std::string::npos) ++wrong;
        if (bad_jpeg || bad_jpeg.error().message.find("bad.jpg") == std::string::npos) ++wrong;
      }
    });
  }
  // Destroying a jthread joins it, so clearing the vector waits for all eight before the counter
  // is read.
  threads.clear();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ReadPictureFile, TurnsPicturesUprightByTheirRecordedOrientation) {
  TempFolder folder;
  // Upright: 32 wide, 16 high. Stored turned a quarter anticlockwise with orientation 6.
  const DecodedPicture upright = testing::quadrant_picture(32, 16, PixelLayout::Rgb);
  // Turning 270 degrees now and a further 90 degrees on reading makes a full circle, so the reader
  // must give back the 32 x 16 original.
  const DecodedPicture stored = apply_orientation(upright, Orientation::Rotate270);
  ASSERT_EQ(stored.width, 16u);
  testing::write_jpeg_file(folder / "turned.jpg", stored, 6);
  testing::write_tiff_file(folder / "turned.tif", stored, 6);
  for (const char* name : {"turned.jpg", "turned.tif"}) {
    SCOPED_TRACE(name);
    auto read = read_picture_file(folder / name);
    ASSERT_TRUE(read) << error_text(read.error());
    EXPECT_TRUE(read->oriented);
    EXPECT_EQ(read->picture.width, 32u);
    EXPECT_EQ(read->picture.height, 16u);
    // The points lie two pixels in from each corner (31 - 2 = 29, 15 - 2 = 13). Checking all four
    // tells the right turn from the opposite one, which would give the same width and height.
    expect_near(testing::pixel_at(read->picture, 2, 2), testing::kRed, 12);
    expect_near(testing::pixel_at(read->picture, 29, 2), testing::kGreen, 12);
    expect_near(testing::pixel_at(read->picture, 2, 13), testing::kBlue, 12);
    expect_near(testing::pixel_at(read->picture, 29, 13), testing::kWhite, 12);
  }
  // Orientation 1 is no turn.
  testing::write_jpeg_file(folder / "plain.jpg", upright, 1);
  auto plain = read_picture_file(folder / "plain.jpg");
  ASSERT_TRUE(plain);
  // The flag says whether the pixels were moved, not whether the file records an orientation.
  EXPECT_FALSE(plain->oriented);
}

}  // namespace
}  // namespace pdf_engine

namespace pdf_engine {
namespace {

// Damaged copies of real files of every format: each gives a picture or a reason, never a crash.
TEST(DecodePictureBytes, DamagedFilesGiveAPictureOrAReason) {
  TempFolder folder;
  const auto picture = testing::quadrant_picture(40, 24, PixelLayout::Rgba);
  testing::write_png_file(folder / "a.png", picture);
  // The JPEG and the TIFF record an orientation, so damage can also strike that field.
  testing::write_jpeg_file(folder / "a.jpg", picture, 6);
  testing::write_webp_file(folder / "a.webp", picture);
  testing::write_tiff_file(folder / "a.tif", picture, 3);
  testing::write_gif_file(folder / "a.gif", picture);
  testing::write_bmp_file(folder / "a.bmp", picture);
  const std::pair<const char*, PictureFormat> files[] = {
      {"a.png", PictureFormat::Png},   {"a.jpg", PictureFormat::Jpeg}, {"a.webp", PictureFormat::Webp},
      {"a.tif", PictureFormat::Tiff},  {"a.gif", PictureFormat::Gif},  {"a.bmp", PictureFormat::Bmp}};
  // A fixed seed makes every run damage the same bytes, so a failure can be repeated. The sequence
  // runs on across formats, so reordering files or changing the number of rounds changes all later
  // damage.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The arithmetic wraps modulo 2^32. The low bits of such a generator repeat after short
    // cycles, so the lowest eight are dropped.
    return seed >> 8;
  };
  for (const auto& [name, format] : files) {
    std::ifstream in(folder / name, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int round = 0; round < 150; ++round) {
      std::vector<std::uint8_t> bytes = original;
      const int changes = 1 + static_cast<int>(next() % 8);
      // The right side of an assignment is evaluated first, so the new value is drawn before the
      // position, and the order is the same with every compiler.
      for (int c = 0; c < changes; ++c) bytes[next() % bytes.size()] = static_cast<std::uint8_t>(next());
      // Every fifth copy, 30 of 150, is also cut to between 0 and size - 1 bytes, so empty input
      // can occur too.
      if (round % 5 == 0) bytes.resize(next() % bytes.size());
      // Passing the format directly sends a copy to its codec even when the damage has hit the
      // signature.
      auto decoded = decode_picture_bytes(bytes, format);
      if (decoded) {
        // Code that walks pixels row by row, such as scaling, relies on the buffer holding exactly
        // height rows of row_bytes().
        EXPECT_EQ(decoded->picture.pixels.size(), decoded->picture.row_bytes() * decoded->picture.height) << name;
      } else {
        EXPECT_FALSE(decoded.error().empty()) << name;
      }
    }
  }
}

}  // namespace
}  // namespace pdf_engine
