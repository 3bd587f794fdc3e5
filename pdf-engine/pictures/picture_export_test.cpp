/*
 * Tests the export from its arithmetic up to the dispatcher. The small PDFs are assembled in
 * memory with known page sizes, so expected pixel sizes can be worked out by hand, and the written
 * pictures are read back to check them. Other tests look at the file names, at what stays on disk
 * after a failure, and at the resolution stored in the raw file bytes. One page is also compared
 * with the drawing of a separate renderer.
 */
#include "pictures/picture_export.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/app_core.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"
#include "pictures/picture_read.hpp"
#include "records/json_write.hpp"
#include "testing/dispatch_fixture.hpp"

namespace pdf_engine::testing {
namespace {

using PictureExport = EngineTest;

TEST(ExportPixelWidth, FollowsTheDpiWithinItsBounds) {
  struct Case {
    float points, dpi;
    std::int32_t width;
  };
  // The cases sit around both limits. At 36 dpi, 23 points give 11.5 and are raised to 16, while
  // 34 points give exactly 17 and stay. At 60 dpi, 9599.9 points give 7999.92, which rounds to
  // 8000, and 9598 points give 7998.33, which rounds to 7998.
  for (const Case c : {Case{612, 150, 1275}, Case{612, 96, 816}, Case{612, 300, 2550}, Case{20, 36, 16},
                       Case{23, 36, 16}, Case{34, 36, 17}, Case{14400, 600, 8000}, Case{9599.9f, 60, 8000},
                       Case{9598.f, 60, 7998}}) {
    EXPECT_EQ(export_pixel_width(c.points, c.dpi), c.width) << c.points << " pt at " << c.dpi;
  }
}

TEST(NumberedPictureName, PadsToTheDigitsOfThePageCount) {
  EXPECT_EQ(numbered_picture_name("report", 1, 12, "png"), "report 01.png");
  EXPECT_EQ(numbered_picture_name("report", 12, 12, "png"), "report 12.png");
  // Nine pages need one digit, so no zero is added; a count of 100 needs three.
  EXPECT_EQ(numbered_picture_name("report", 9, 9, "jpg"), "report 9.jpg");
  EXPECT_EQ(numbered_picture_name("report", 1, 100, "png"), "report 001.png");
}

// A PDF of `count` pages, 612 x 792 points, each page showing its number as a filled square.
std::string pages_pdf(int count, const std::string& page_keys = "") {
  // The second entry is a placeholder for the page tree, which can be written only when the loop
  // has collected the page references.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < count; ++i) {
    // Each page takes two objects, itself and its content: the third page, i = 2, is object 7 with
    // its content in object 8.
    const int page_object = 3 + i * 2;
    kids += std::to_string(page_object) + " 0 R ";
    // The blue bar grows by 10 points a page, so the fifth is 50 wide, and no two pages look
    // alike.
    const std::string content = "0 0 1 rg 100 100 " + std::to_string(10 * (i + 1)) + " 50 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(page_object + 1) + " 0 R /Resources << >> " + page_keys + " >>");
    // /Length counts the content alone, without the line breaks that set it off from the stream
    // keywords.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
  return make_pdf(objects);
}

// The reference points into the state's own table, so it holds only while the "pdf_1" entry stays
// there. EXPECT is used because ASSERT needs a function that returns void; after a failed open,
// `at` throws if there is no such entry.
Document& open(EngineState& state, const fs::path& path) {
  auto opened = open_document(state, "pdf_1", path, std::nullopt);
  EXPECT_TRUE(opened) << (opened ? "" : error_text(opened.error()));
  return state.documents.at("pdf_1");
}

TEST_F(PictureExport, TwelvePagesGoIntoTheFolderNumberedInOrder) {
  write_bytes(dir.path / "twelve.pdf", pages_pdf(12));
  Document& document = open(state, dir.path / "twelve.pdf");
  // Two missing levels, so the export has to create the parent folder as well.
  const fs::path folder = dir.path / "made" / "here";
  auto written = export_pictures(*state.library, document, "png", 96, dir.path / "report.png", folder);
  ASSERT_TRUE(written) << error_text(written.error());
  ASSERT_EQ(written->size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    EXPECT_EQ((*written)[i], folder / ("report " + number + ".png"));
  }
  auto first = read_picture_file((*written)[0]);
  ASSERT_TRUE(first) << error_text(first.error());
  // 612 and 792 points at 96 dpi: 612 * 96 / 72 = 816 and 792 * 96 / 72 = 1056.
  EXPECT_EQ(first->picture.width, 816u);
  EXPECT_EQ(first->picture.height, 1056u);
  // With several pages the path lends only its stem, and no file may appear at the path itself.
  EXPECT_FALSE(fs::exists(dir.path / "report.png"));
}

TEST_F(PictureExport, TheStemFollowsTheRuleThatNamesDocuments) {
  write_bytes(dir.path / "two.pdf", pages_pdf(2));
  Document& document = open(state, dir.path / "two.pdf");
  const fs::path in = dir.path;
  // A trailing separator or "." is not a component of its own; a path without a last component
  // gives "page".
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {in / "rep.png/", "rep 1.png"}, {in / "rep.png//", "rep 1.png"}, {in / "rep.png/.", "rep 1.png"},
      {in / "rep.png", "rep 1.png"},  {"/", "page 1.png"},             {in / "..", "page 1.png"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& [path, first] = cases[i];
    // A folder for each case keeps files from an earlier case from satisfying the existence check.
    const fs::path folder = dir.path / "pictures" / std::to_string(i);
    auto written = export_pictures(*state.library, document, "png", 36, path, folder);
    ASSERT_TRUE(written) << path << ": " << error_text(written.error());
    ASSERT_EQ(written->size(), 2u) << path;
    EXPECT_EQ((*written)[0], folder / first) << path;
    EXPECT_TRUE(fs::exists((*written)[1])) << path;
  }
}

TEST_F(PictureExport, OnePageGoesOnlyToItsPathWithoutAFolder) {
  // With a single page the folder argument is ignored, so it must not be created even though it is
  // given.
  Document& document = open(state, corpus("001-trivial/minimal-document.pdf"));
  const fs::path folder = dir.path / "never-made";
  auto written = export_pictures(*state.library, document, "jpg", 150, dir.path / "a.jpg", folder);
  ASSERT_TRUE(written) << error_text(written.error());
  ASSERT_EQ(written->size(), 1u);
  EXPECT_EQ((*written)[0], dir.path / "a.jpg");
  EXPECT_FALSE(fs::exists(folder));
  auto picture = read_picture_file(dir.path / "a.jpg");
  ASSERT_TRUE(picture) << error_text(picture.error());
  EXPECT_EQ(picture->picture.layout, PixelLayout::Rgb);
  // The expected width comes from the page itself, so the test does not depend on the sample's
  // size. The page is loaded by hand here and has to be closed by hand.
  FPDF_PAGE page = state.library->FPDF_LoadPage(document.pdf.handle(), 0);
  ASSERT_NE(page, nullptr);
  const float points = state.library->FPDF_GetPageWidthF(page);
  state.library->FPDF_ClosePage(page);
  EXPECT_EQ(picture->picture.width, static_cast<std::uint32_t>(export_pixel_width(points, 150)));
}

TEST_F(PictureExport, TurnedPagesTakeTheirShownWidth) {
  write_bytes(dir.path / "turned.pdf", pages_pdf(1, "/Rotate 90"));
  Document& document = open(state, dir.path / "turned.pdf");
  auto written = export_pictures(*state.library, document, "png", 96, dir.path / "t.png", dir.path);
  ASSERT_TRUE(written) << error_text(written.error());
  auto picture = read_picture_file(dir.path / "t.png");
  ASSERT_TRUE(picture);
  // Turned by 90 degrees, the 792-point side lies across: 792 * 96 / 72 = 1056 wide and 816 high.
  EXPECT_EQ(picture->picture.width, 1056u);
  EXPECT_EQ(picture->picture.height, 816u);
}

TEST_F(PictureExport, AWriteFailureKeepsTheEarlierPages) {
  write_bytes(dir.path / "five.pdf", pages_pdf(5));
  Document& document = open(state, dir.path / "five.pdf");
  const fs::path folder = dir.path / "out";
  // Opening a directory for writing fails, which stops the export in the middle. Five pages need
  // one digit, so the name has no leading zero.
  fs::create_directories(folder / "x 3.png");  // a folder where page 3's file should go
  auto written = export_pictures(*state.library, document, "png", 36, dir.path / "x.pdf", folder);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message.rfind("Could not write " + (folder / "x 3.png").string(), 0), 0u)
      << error_text(written.error());
  EXPECT_TRUE(fs::exists(folder / "x 1.png"));
  EXPECT_TRUE(fs::exists(folder / "x 2.png"));
  // The missing fourth file shows that the export stopped at the failure and did not skip over it.
  EXPECT_FALSE(fs::exists(folder / "x 4.png"));
}

// The resolution a picture file records, read from its bytes: a PNG's pHYs chunk, a JPEG's JFIF
// header. Unit 1 is pixels per metre (PNG) or per inch (JPEG); nothing found reads as unit -1.
struct RecordedDensity {
  int unit = -1;
  std::uint32_t x = 0;
  std::uint32_t y = 0;
};

// Each step shifts the value by one byte and adds the next: 00 00 2E 23 gives 11811. Without the
// cast, a byte above 127 could be negative and set all the higher bits. At most four bytes fit,
// and the caller must have checked that they exist.
std::uint32_t big_endian(const std::string& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

RecordedDensity recorded_density(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.extension() == ".png") {
    // Chunks follow the 8-byte signature: length, type, data, checksum.
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
      const std::uint32_t length = big_endian(bytes, at, 4);
      const std::string type = bytes.substr(at + 4, 4);
      // The data begins 8 bytes into the chunk and is 9 long: four bytes for x, four for y and one
      // for the unit. So the chunk has to reach at + 17.
      if (type == "pHYs" && length == 9 && at + 17 <= bytes.size()) {
        return {static_cast<unsigned char>(bytes[at + 16]), big_endian(bytes, at + 8, 4), big_endian(bytes, at + 12, 4)};
      }
      if (type == "IDAT") break;  // pHYs must come before the pixels
      // Length, type and checksum take 4 bytes each. The 13-byte header chunk at 8 therefore leads
      // to the next chunk at 8 + 12 + 13 = 33.
      at += 12 + std::size_t{length};
    }
    return {};
  }
  // SOI, then APP0: marker, length, "JFIF\0", version, units, X density, Y density.
  if (bytes.size() < 18 || bytes.compare(6, 5, std::string("JFIF\0", 5)) != 0) return {};
  // "JFIF\0" fills bytes 6 to 10 and the version 11 and 12, which puts the unit at 13 and the
  // densities at 14 and 16. The last byte read is 17, hence the minimum of 18.
  return {static_cast<unsigned char>(bytes[13]), big_endian(bytes, 14, 2), big_endian(bytes, 16, 2)};
}

TEST_F(PictureExport, PicturesRecordTheResolutionTheyWereMadeAt) {
  write_bytes(dir.path / "one.pdf", pages_pdf(1));
  Document& document = open(state, dir.path / "one.pdf");
  struct Case {
    const char* format;
    float dpi;
    RecordedDensity expected;  // PNG: pixels per metre (dpi / 0.0254, rounded)
  };
  // PNG stores pixels per metre: 300 / 0.0254 = 11811.02 becomes 11811, and 96 / 0.0254 = 3779.5
  // becomes 3780. JPEG stores the dpi as it is.
  for (const Case& c : {Case{"png", 300, {1, 11811, 11811}}, Case{"jpg", 300, {1, 300, 300}},
                        Case{"png", 96, {1, 3780, 3780}}, Case{"jpg", 150, {1, 150, 150}},
                        Case{"png", 36, {1, 1417, 1417}}, Case{"jpg", 600, {1, 600, 600}}}) {
    // Resolution and format together make each name different, such as "300.png" and "300.jpg", so
    // no case reads another's file.
    const fs::path target = dir.path / (std::to_string(static_cast<int>(c.dpi)) + "." + c.format);
    auto written = export_pictures(*state.library, document, c.format, c.dpi, target, dir.path);
    ASSERT_TRUE(written) << error_text(written.error());
    const RecordedDensity got = recorded_density(target);
    EXPECT_EQ(got.unit, c.expected.unit) << target;
    EXPECT_EQ(got.x, c.expected.x) << target;
    EXPECT_EQ(got.y, c.expected.y) << target;
    // The added resolution must leave a file that still decodes.
    EXPECT_TRUE(read_picture_file(target)) << target;
  }
}

TEST_F(PictureExport, PicturesMatchAnIndependentRenderer) {
  const fs::path source = corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf");
  Document& document = open(state, source);
  // At 72 dpi one point is one pixel, the same scale that the other renderer is given below.
  auto written = export_pictures(*state.library, document, "png", 72, dir.path / "p.png", dir.path / "ours");
  ASSERT_TRUE(written) << error_text(written.error());
  ASSERT_EQ(written->size(), 4u);
  const std::string command = "pdftoppm -r 72 -f 1 -l 1 -png -singlefile '" + source.string() + "' '" +
                              (dir.path / "poppler").string() + "'";
  // The tool is required here: without it the test fails and is not skipped.
  ASSERT_EQ(std::system(command.c_str()), 0) << "pdftoppm did not draw the page: " << command;
  auto ours = read_picture_file((*written)[0]);
  auto theirs = read_picture_file(dir.path / "poppler.png");
  ASSERT_TRUE(ours);
  ASSERT_TRUE(theirs);
  // Both are brought to three 8-bit channels, so the comparison does not depend on the layout
  // either file was stored in.
  const DecodedPicture a = to_rgb8(ours->picture), b = to_rgb8(theirs->picture);
  // The two renderers may round a fractional page size differently, so one pixel of difference is
  // allowed and only the shared area is compared.
  ASSERT_NEAR(a.width, b.width, 1);
  ASSERT_NEAR(a.height, b.height, 1);
  double difference = 0, ink = 0;
  const std::uint32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        // Each picture is indexed with its own width, because a one-pixel difference would
        // otherwise slant the rows against each other.
        const int pa = a.pixels[(y * a.width + x) * 3 + c], pb = b.pixels[(y * b.width + x) * 3 + c];
        difference += std::abs(pa - pb);
        ink += 255 - pb;
      }
    }
  }
  const double samples = 3.0 * w * h;
  // The sums are averaged per channel sample on the 0 to 255 scale. Without the ink check, two
  // blank white pages would pass with a difference of 0. The limit of 6 leaves room for different
  // smoothing of edges.
  EXPECT_GT(ink / samples, 1.0);  // the page is not blank
  EXPECT_LT(difference / samples, 6.0);
}

TEST(PictureExportDispatch, ThroughTheDispatcher) {
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  write_bytes(dir.path / "two.pdf", pages_pdf(2));
  const app_core::Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "two.pdf") + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);
  // The request gives the format as "JPEG" and a resolution above the range; the reply must list
  // ".jpg" files, and the picture must have the limited size.
  const app_core::Reply reply = call(*core, "pdf_export_pictures",
      "{\"id\":\"pdf_1\",\"format\":\"JPEG\",\"dpi\":1000,\"path\":" + json_path(dir.path / "two.jpg") +
      ",\"dir\":" + json_path(dir.path / "pictures") + "}");
  ASSERT_TRUE(reply.is_json()) << (reply.is_error() ? reply.error_sentence() : "bytes");
  const std::string json = app_core::write_json(reply.json_value());
  EXPECT_EQ(json, "{\"files\":[" + json_path(dir.path / "pictures" / "two 1.jpg") + "," +
                      json_path(dir.path / "pictures" / "two 2.jpg") + "]}");
  auto picture = read_picture_file(dir.path / "pictures" / "two 2.jpg");
  ASSERT_TRUE(picture);
  // 612 points at 600 dpi: 612 * 600 / 72 = 5100, which is below the 8000-pixel limit.
  EXPECT_EQ(picture->picture.width, 5100u);  // 1000 dpi is taken as 600

  // After closing, the id must be refused before any work starts, so the folder named in the
  // request may not appear.
  ASSERT_TRUE(call(*core, "pdf_close", "{\"id\":\"pdf_1\"}").is_json());
  const app_core::Reply closed = call(*core, "pdf_export_pictures",
      "{\"id\":\"pdf_1\",\"format\":\"png\",\"dpi\":72,\"path\":" + json_path(dir.path / "c.png") + ",\"dir\":" +
      json_path(dir.path / "closed") + "}");
  ASSERT_TRUE(closed.is_error());
  EXPECT_EQ(closed.error_sentence(), "That PDF is not open any more.");
  EXPECT_FALSE(fs::exists(dir.path / "closed"));
}

}  // namespace
}  // namespace pdf_engine::testing
