/*
 * Runs read_picture end to end on generated pictures and checks the size limit, the choice between
 * bitmap and JPEG, the error messages, and where and with which permissions the temporary files
 * appear. Most tests pass the result to open_prepared, which gives pixels for either kind and
 * deletes the JPEG. The private folder test redirects TMPDIR for its duration and removes its
 * files itself.
 */
#include "pictures/picture_prepare.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "pictures/picture_read.hpp"
#include "pictures/test_pictures.hpp"

namespace pdf_engine {
namespace {

using testing::TempFolder;

// The prepared picture as decoded pixels; a JPEG file is read back and removed.
DecodedPicture open_prepared(PreparedPicture prepared) {
  if (auto* bitmap = std::get_if<PreparedBitmap>(&prepared)) return std::move(bitmap->picture);
  const auto& file = std::get<PreparedJpegFile>(prepared);
  // Declared before the read so that the file is deleted on leaving the function, after the pixels
  // have been loaded, even if reading fails.
  TemporaryFileRemover remover(file.path);
  auto read = read_picture_file(file.path);
  EXPECT_TRUE(read);
  // A failed read is recorded by the EXPECT above, and the empty picture lets the calling test
  // carry on to its own checks.
  return read ? std::move(read->picture) : DecodedPicture{};
}

TEST(ReadPicture, BoundsTheLongerSideTo2400) {
  TempFolder folder;
  struct Case {
    std::uint32_t width, height, want_width, want_height;
  };
  // One case is too wide, one exactly at the limit and one too tall. 1200 x 3000 shrinks by 2400 /
  // 3000 = 0.8, which gives 960 x 2400.
  for (const Case c : {Case{4800, 1200, 2400, 600}, Case{2400, 2400, 2400, 2400}, Case{1200, 3000, 960, 2400}}) {
    const auto path = folder / "big.png";
    testing::write_png_file(path, testing::quadrant_picture(c.width, c.height, PixelLayout::Rgb));
    auto prepared = read_picture(PictureFile{path});
    ASSERT_TRUE(prepared) << error_text(prepared.error());
    ASSERT_TRUE(std::holds_alternative<PreparedJpegFile>(*prepared));
    const auto picture = open_prepared(std::move(*prepared));
    EXPECT_EQ(picture.width, c.want_width);
    EXPECT_EQ(picture.height, c.want_height);
  }
}

TEST(ReadPicture, OpaqueAlphaGoesAsJpegAndOneTransparentPixelAsBitmap) {
  TempFolder folder;
  auto opaque = testing::quadrant_picture(20, 10, PixelLayout::Rgba);
  testing::write_png_file(folder / "opaque.png", opaque);
  auto as_jpeg = read_picture(PictureFile{folder / "opaque.png"});
  ASSERT_TRUE(as_jpeg);
  ASSERT_TRUE(std::holds_alternative<PreparedJpegFile>(*as_jpeg));
  // Copied out now because as_jpeg is moved from below, and the path is needed again to see that
  // the file is gone.
  const auto jpeg_path = std::get<PreparedJpegFile>(*as_jpeg).path;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(jpeg_path.filename().string().rfind("quillfold-" + std::to_string(::getpid()) + "-", 0), 0u);
  EXPECT_EQ(jpeg_path.extension(), ".jpg");
  struct stat status {};
  ASSERT_EQ(::stat(jpeg_path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const auto decoded = open_prepared(std::move(*as_jpeg));
  // The source had an alpha channel, but it was fully opaque and JPEG doesn't store one.
  EXPECT_EQ(decoded.layout, PixelLayout::Rgb);
  EXPECT_FALSE(std::filesystem::exists(jpeg_path));

  // Alpha of pixel 7 in the first row: four bytes per pixel, alpha last, so byte 31. 254 is one
  // step below opaque, the smallest change that must switch the result to a bitmap.
  opaque.pixels[7 * 4 + 3] = 254;
  testing::write_png_file(folder / "one.png", opaque);
  auto as_bitmap = read_picture(PictureFile{folder / "one.png"});
  ASSERT_TRUE(as_bitmap);
  ASSERT_TRUE(std::holds_alternative<PreparedBitmap>(*as_bitmap));
  EXPECT_EQ(std::get<PreparedBitmap>(*as_bitmap).picture.layout, PixelLayout::Rgba);
  // 20 x 10 is under the limit and PNG is lossless, so the bytes must match exactly.
  EXPECT_EQ(std::get<PreparedBitmap>(*as_bitmap).picture.pixels, opaque.pixels);
}

TEST(ReadPicture, TemporaryNamesNeverRepeat) {
  const auto first = next_temporary_jpeg_path();
  const auto second = next_temporary_jpeg_path();
  EXPECT_NE(first, second);
}

TEST(ReadPicture, PngBytesMustBePng) {
  const auto picture = testing::quadrant_picture(12, 12, PixelLayout::Rgba);
  auto png = read_picture(PictureData{testing::png_bytes(picture)});
  ASSERT_TRUE(png) << error_text(png.error());
  auto decoded = open_prepared(std::move(*png));
  EXPECT_EQ(decoded.width, 12u);

  // Valid JPEG data is still refused here, because in-memory bytes go to the PNG decoder alone.
  auto jpeg = read_picture(PictureData{testing::jpeg_bytes(picture)});
  ASSERT_FALSE(jpeg);
  EXPECT_EQ(jpeg.error().message, "That picture could not be read");
  ASSERT_NE(jpeg.error().cause, nullptr);
  EXPECT_FALSE(jpeg.error().cause->message.empty());

  auto empty = read_picture(PictureData{{}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "That picture could not be read");
}

TEST(ReadPicture, FileErrorsPassThrough) {
  TempFolder folder;
  auto missing = read_picture(PictureFile{folder / "gone.png"});
  ASSERT_FALSE(missing);
  // The file reader's sentence arrives as it is, without the general one that wraps decoding
  // errors of in-memory bytes.
  EXPECT_EQ(missing.error().message, "Could not read " + (folder / "gone.png").string());
}

// Points the system's temporary folder at `folder` for one test.
class TemporaryFolderMovedTo {
 public:
  explicit TemporaryFolderMovedTo(const std::filesystem::path& folder) {
    // Copied into a string, since setenv may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("TMPDIR")) old_ = old;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TemporaryFolderMovedTo() {
    // A variable that was not set before is removed again, not left behind as an empty one. The
    // environment belongs to the whole process, so nothing else should depend on TMPDIR meanwhile.
    if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> old_;
};

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  // lstat describes a link itself and not its target, so a link in place of a folder can't pass
  // with the target's mode.
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 0777;
}

// The JPEG may hold a signature: it is written only into a folder of ours that no one else can
// enter, and never through a link someone put in its place.
TEST(ReadPicture, TemporaryJpegsStayInAPrivateFolder) {
  TempFolder folder;
  // Declared after the folder and so destroyed first: TMPDIR is restored before the folder object
  // goes.
  TemporaryFolderMovedTo moved(folder.path());
  const auto opaque = testing::png_bytes(testing::quadrant_picture(8, 8, PixelLayout::Rgb));
  const auto ours = folder / "Folvane" / "pictures";

  auto prepared = read_picture(PictureData{opaque});
  ASSERT_TRUE(prepared) << error_text(prepared.error());
  const auto path = std::get<PreparedJpegFile>(*prepared).path;
  EXPECT_EQ(path.parent_path(), ours);
  EXPECT_EQ(temporary_picture_folder(), ours);
  EXPECT_EQ(mode_of(ours), 0700u);
  EXPECT_EQ(mode_of(folder / "Folvane"), 0700u);
  EXPECT_EQ(mode_of(path), 0600u);
  std::filesystem::remove(path);

  // A folder that others could enter is narrowed first.
  ASSERT_EQ(::chmod(ours.c_str(), 0755), 0);
  // The folder now exists with mode 0755; the call must succeed and bring it back to 0700.
  prepared = read_picture(PictureData{opaque});
  ASSERT_TRUE(prepared) << error_text(prepared.error());
  EXPECT_EQ(mode_of(ours), 0700u);
  std::filesystem::remove(std::get<PreparedJpegFile>(*prepared).path);

  // A link in the folder's place is refused and nothing reaches where it points.
  const auto elsewhere = folder / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  // The real folder has to go first, as creating a link fails while something already has that
  // name.
  std::filesystem::remove_all(ours);
  std::filesystem::create_directory_symlink(elsewhere, ours);
  auto refused = read_picture(PictureData{opaque});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Could not create " + ours.string());
  // The error alone would not show that nothing was written through the link before the refusal.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

}  // namespace
}  // namespace pdf_engine
