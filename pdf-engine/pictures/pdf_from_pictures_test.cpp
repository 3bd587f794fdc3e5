/*
 * Checks the page layout by its numbers, then builds real PDFs from generated pictures and
 * inspects the result. Which "picture-{i}.jpg" files appear in the working folder shows the route
 * each picture took, and reopening the PDF shows the page sizes. Further tests cover the failures,
 * after which no output file may exist, and the whole path through the command dispatcher. Outside
 * tools give a second opinion on the finished file.
 */
#include "pictures/pdf_from_pictures.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"
#include "pictures/picture_orientation.hpp"
#include "pictures/test_pictures.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "testing/dispatch_fixture.hpp"

namespace pdf_engine::testing {
namespace {

TEST(PlacePictureOnA4, FillsTheMarginOfItsLimitingSide) {
  // The width limits here: 547 / 1000 is less than 794 / 1000. The height left over is shared
  // equally, (842 - 547) / 2 = 147.5.
  const PictureOnPage square = place_picture_on_a4(1000, 1000);
  EXPECT_EQ(square.page_width, 595.0f);
  EXPECT_EQ(square.page_height, 842.0f);
  EXPECT_NEAR(square.width, 547.0f, 1e-3);
  EXPECT_NEAR(square.height, 547.0f, 1e-3);
  EXPECT_NEAR(square.x, 24.0f, 1e-3);
  EXPECT_NEAR(square.y, 147.5f, 1e-3);

  const PictureOnPage wide = place_picture_on_a4(3000, 2000);
  EXPECT_EQ(wide.page_width, 842.0f);
  EXPECT_EQ(wide.page_height, 595.0f);
  EXPECT_NEAR(wide.width, 794.0f, 1e-2);
  EXPECT_NEAR(wide.height, 529.33f, 1e-2);
  EXPECT_NEAR(wide.x, 24.0f, 1e-2);
  EXPECT_NEAR(wide.y, 32.83f, 1e-2);

  // A small picture is enlarged: min(794 / 100, 547 / 50) = 7.94 gives 794 by 397.
  const PictureOnPage small = place_picture_on_a4(100, 50);
  EXPECT_NEAR(small.width, 794.0f, 1e-2);
  EXPECT_NEAR(small.height, 397.0f, 1e-2);
}

using PdfFromPictures = EngineTest;

// Binary mode keeps the bytes as stored, which the byte-for-byte search in the PDF depends on.
std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the command through the shell, hence the quoted paths at the callers, and collects its
// standard output. The answer is empty when the pipe cannot be opened or nothing is printed.
std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

TEST_F(PdfFromPictures, EachPictureGetsItsPageAndTheRightKindOfImage) {
  const fs::path work = dir.path / "work";
  fs::create_directories(work);
  const auto opaque = testing::quadrant_picture(300, 200, PixelLayout::Rgba);  // alpha, all 255
  auto transparent = testing::quadrant_picture(100, 100, PixelLayout::Rgba);
  // Byte 3 is the alpha of the first pixel; one transparent pixel is enough to keep the picture
  // from becoming a JPEG.
  transparent.pixels[3] = 0;
  const auto photo = testing::quadrant_picture(64, 48, PixelLayout::Rgb);
  write_png_file(dir.path / "opaque.png", opaque);
  write_png_file(dir.path / "transparent.png", transparent);
  write_jpeg_file(dir.path / "photo.JPG", photo);
  // The pixels are stored turned, 48 by 64, with orientation 6, so turning them upright gives 64
  // by 48 again. The upper-case extension one line earlier checks that the extension's case does
  // not matter.
  write_jpeg_file(dir.path / "turned.jpg", apply_orientation(photo, Orientation::Rotate270), 6);

  const std::vector<fs::path> pictures = {dir.path / "opaque.png", dir.path / "transparent.png",
                                          dir.path / "photo.JPG", dir.path / "turned.jpg"};
  auto built = build_pdf_from_pictures(*state.library, pictures, work / "made.pdf", work);
  ASSERT_TRUE(built) << error_text(built.error());
  // The opaque PNG has an alpha channel but no transparent pixel, so it is encoded again as a
  // JPEG. The transparent one goes in from its pixels and leaves no file, and the turned JPEG has
  // to be written upright.
  EXPECT_TRUE(fs::exists(work / "picture-0.jpg"));
  EXPECT_FALSE(fs::exists(work / "picture-1.jpg"));
  EXPECT_FALSE(fs::exists(work / "picture-2.jpg"));  // its own bytes went in
  EXPECT_TRUE(fs::exists(work / "picture-3.jpg"));

  auto opened = open_document(state, "pdf_9", work / "made.pdf", std::nullopt);
  ASSERT_TRUE(opened) << error_text(opened.error());
  ASSERT_EQ(opened->pages.size(), 4u);
  EXPECT_EQ(opened->pages[0].width, 842.0f);  // wider than high
  EXPECT_EQ(opened->pages[1].width, 595.0f);  // square
  EXPECT_EQ(opened->pages[2].width, 842.0f);
  EXPECT_EQ(opened->pages[3].width, 842.0f);  // chosen from the turned size

  const std::string pdf = file_bytes(work / "made.pdf");
  // A PDF can hold a JPEG file whole as an image stream, so the photo's complete bytes must appear
  // in the output.
  EXPECT_NE(pdf.find(file_bytes(dir.path / "photo.JPG")), std::string::npos);
  const std::string check = command_output("qpdf --check '" + (work / "made.pdf").string() + "' 2>&1");
  if (!check.empty()) {
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  }
  // Error output is dropped, so where the tool is not installed the text is empty and the check is
  // skipped. An "smask" row is the soft mask that carries the transparent picture's alpha.
  const std::string images = command_output("pdfimages -list '" + (work / "made.pdf").string() + "' 2>/dev/null");
  if (!images.empty()) {
    EXPECT_NE(images.find("smask"), std::string::npos) << images;
  }
}

TEST_F(PdfFromPictures, TheFirstFailureEndsItWithoutAnOutputFile) {
  const fs::path work = dir.path / "work";
  fs::create_directories(work);
  const auto picture = testing::quadrant_picture(40, 30, PixelLayout::Rgb);
  write_png_file(dir.path / "one.png", picture);
  write_png_file(dir.path / "png-named.jpg", picture);
  write_bytes(dir.path / "broken.png", std::string("nope"));

  // The broken picture comes third, so two pages have already been added when the build fails; the
  // output is still absent because saving was not reached.
  auto broken = build_pdf_from_pictures(
      *state.library, {dir.path / "one.png", dir.path / "one.png", dir.path / "broken.png"}, work / "made.pdf", work);
  ASSERT_FALSE(broken);
  // `rfind` from position 0 tests for a prefix, leaving the reason after the path open.
  EXPECT_EQ(broken.error().message.rfind("Could not read the picture " + (dir.path / "broken.png").string(), 0), 0u);
  EXPECT_FALSE(fs::exists(work / "made.pdf"));

  // PNG bytes under a .jpg name must end in an error, not in a PDF with an unreadable image.
  auto mislabelled = build_pdf_from_pictures(*state.library, {dir.path / "png-named.jpg"}, work / "made.pdf", work);
  ASSERT_FALSE(mislabelled);
  EXPECT_FALSE(fs::exists(work / "made.pdf"));

  // A working folder reached through a symbolic link must be refused before anything is written;
  // the empty target proves that nothing went through the link.
  const fs::path elsewhere = dir.path / "elsewhere";
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, dir.path / "linked");
  auto linked = build_pdf_from_pictures(*state.library, {dir.path / "one.png"}, dir.path / "linked" / "made.pdf",
                                        dir.path / "linked");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message, "Could not create " + (dir.path / "linked").string());
  EXPECT_TRUE(fs::is_empty(elsewhere));

  auto missing = build_pdf_from_pictures(*state.library, {dir.path / "gone.png"}, work / "made.pdf", work);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "Could not read " + (dir.path / "gone.png").string());
}

// Runs the command as a caller would: JSON in, JSON out. The new document takes its name and place
// from the first picture, holiday.jpeg, and is reported as fresh and dirty.
TEST(PdfFromPicturesDispatch, OpensTheNewDocumentAndRemovesItsFolder) {
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  write_jpeg_file(dir.path / "holiday.jpeg", testing::quadrant_picture(64, 48, PixelLayout::Rgb));
  write_png_file(dir.path / "b.png", testing::quadrant_picture(48, 64, PixelLayout::Rgb));
  auto args = app_core::parse_json("{\"paths\":[" + json_path(dir.path / "holiday.jpeg") + "," + json_path(dir.path / "b.png") + "]}");
  ASSERT_TRUE(args);
  const app_core::Reply reply = app_core::dispatch_command(*core, "pdf_from_pictures", std::move(*args));
  ASSERT_TRUE(reply.is_json()) << (reply.is_error() ? reply.error_sentence() : "bytes");
  const std::string json = app_core::write_json(reply.json_value());
  EXPECT_NE(json.find("\"path\":" + json_path(dir.path / "holiday.pdf")), std::string::npos) << json;
  EXPECT_NE(json.find("\"fresh\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"dirty\":true"), std::string::npos) << json;
  // The first picture is 64 by 48, wider than high, so its page lies across and is 595 points
  // high.
  EXPECT_NE(json.find("\"height\":595"), std::string::npos) << json;
  // The command runs inside this process, so the test can work out the working folder's name from
  // its own process id and the document's id.
  const fs::path folder = fs::temp_directory_path() / ("quillfold-" + std::to_string(::getpid()) + "-pdf_1");
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace pdf_engine::testing
