/*
 * Checks that pictures land upright in the shown rectangle on each turn of the page, and that undo
 * and failures restore the document. The matrix is first tested by itself against shown_to_page;
 * the fixture tests then place a four-coloured picture and look at rendered pixels, so a swapped
 * or mirrored corner shows as a wrong colour. The last test sends the same work through the
 * dispatcher as JSON. leftover_jpegs is read after placings to see that no temporary file stays
 * behind.
 */
#include "editor/picture_placing.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "editor/engine_test_support.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "pictures/picture_prepare.hpp"
#include "pictures/picture_write.hpp"
#include "testing/dispatch_fixture.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Placement;
using app_core::Rect;
using testing::Picture;

using Colour = std::array<uint8_t, 3>;
// Far enough apart that the small shifts of JPEG compression do not turn one into another.
constexpr Colour kRed{220, 30, 30}, kGreen{30, 170, 30}, kBlue{30, 30, 220}, kBlack{20, 20, 20},
    kPaper{255, 255, 255};

// Two by two pixels: red top left, green top right, blue bottom left, black bottom right; with
// `clear_corner` the bottom right pixel is fully transparent instead.
DecodedPicture four_colours(bool clear_corner = false) {
  DecodedPicture picture = make_picture(2, 2, PixelLayout::Rgba, PixelDepth::U8);
  const Colour colours[4] = {kRed, kGreen, kBlue, kBlack};
  for (int i = 0; i < 4; ++i) {
    std::copy(colours[i].begin(), colours[i].end(), picture.pixels.begin() + i * 4);
    // Four bytes a pixel, the fourth being alpha; 255 is opaque.
    picture.pixels[i * 4 + 3] = 255;
  }
  // Byte 15 is the alpha of the last pixel, 3 * 4 + 3.
  if (clear_corner) picture.pixels[15] = 0;
  return picture;
}

std::vector<uint8_t> png_of(const DecodedPicture& picture) {
  auto bytes = encode_png_bytes(picture, PngCompression::Fast);
  EXPECT_TRUE(bytes);
  // An encoding failure has already been recorded above, so an empty list is enough to let the
  // test go on.
  return bytes ? *bytes : std::vector<uint8_t>{};
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
  // Binary mode keeps the bytes as they are, without newline translation.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One empty page whose visible box is (30, 40)-(580, 760), turned by `quarters`.
std::string turned_page_pdf(int quarters) {
  return testing::single_page_pdf("/MediaBox [30 40 580 760] /Rotate " + std::to_string(quarters * 90));
}

// The temporary JPEG files of this process that are still there.
int leftover_jpegs() {
  // The process id keeps files of other running processes out of the count.
  const std::string prefix = "quillfold-" + std::to_string(::getpid()) + "-";
  std::error_code ignored;
  int count = 0;
  // With the error code form a folder that does not exist gives an empty range instead of an
  // exception, and the count stays 0.
  for (const auto& entry : fs::directory_iterator(temporary_picture_folder(), ignored)) {
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// Whether `want` is the nearest of the test's colours to the pixel (JPEG keeps colours close,
// not exact).
bool near(const uint8_t* pixel, Colour want) {
  auto distance = [&](Colour c) {
    // Squared distance over red, green and blue; alpha is not looked at.
    int sum = 0;
    for (int i = 0; i < 3; ++i) sum += (pixel[i] - c[i]) * (pixel[i] - c[i]);
    return sum;
  };
  for (Colour other : {kRed, kGreen, kBlue, kBlack, kPaper}) {
    // A tie counts as a miss, so a pixel halfway between two colours matches neither.
    if (other != want && distance(other) <= distance(want)) return false;
  }
  // Being nearest is not enough, as some colour is always nearest. A mid grey of 128 is 108 off
  // black in each channel, which makes 34992 against the limit of 3600.
  return distance(want) < 60 * 60;
}

std::string describe(const uint8_t* pixel) {
  return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

class PicturePlacing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  Document& open_pdf(const std::string& bytes) {
    // The same name is used each time, so a later call overwrites the earlier page.
    testing::write_bytes(temp / "page.pdf", bytes);
    return testing::open_test_document(state, "pdf_1", temp / "page.pdf", temp.path());
  }

  fs::path picture_file(const DecodedPicture& picture) {
    // The counter gives each picture its own file, so one test can use several.
    const fs::path path = temp / ("picture-" + std::to_string(++pictures) + ".png");
    write_file(path, png_of(picture));
    return path;
  }

  fs::path save_and_check(const std::string& name) {
    const fs::path out = temp / name;
    auto saved = save_document(state, "pdf_1", out);
    EXPECT_TRUE(saved) << (saved ? "" : error_text(saved.error()));
    auto check = testing::run_command("qpdf --check " + testing::quoted(out));
    EXPECT_EQ(check.status, 0) << check.output;
    return out;
  }

  EngineState state;
  testing::TempFolder temp;
  int pictures = 0;
};

TEST(PlacementMatrix, MapsTheUnitSquareOntoTheShownRectangle) {
  const Rect shown{10, 20, 110, 70};
  for (uint8_t rotation = 0; rotation < 4; ++rotation) {
    const PageGeometry geometry{30, 40, 550, 720, rotation};
    const auto m = placement_matrix(geometry, shown);
    // Applies the matrix the PDF way, x = a*u + c*v + e and y = b*u + d*v + f, and compares with
    // shown_to_page. The two formulas are written separately, so a wrong sign in either one shows
    // up here.
    auto maps = [&](float u, float v, float x, float y) {
      const PagePoint want = shown_to_page(geometry, x, y);
      EXPECT_FLOAT_EQ(m[0] * u + m[2] * v + m[4], want.x) << int(rotation) << " " << u << "," << v;
      EXPECT_FLOAT_EQ(m[1] * u + m[3] * v + m[5], want.y) << int(rotation) << " " << u << "," << v;
    };
    // Three corners already fix such a map; the fourth confirms it.
    maps(0, 0, shown.left, shown.bottom);
    maps(1, 0, shown.right, shown.bottom);
    maps(0, 1, shown.left, shown.top);
    maps(1, 1, shown.right, shown.top);
  }
  // A quarter turn: the picture's lower edge runs up the page at x0 + W - 20.
  const auto m = placement_matrix(PageGeometry{30, 40, 550, 720, 1}, shown);
  // Exact comparison works because all these whole numbers fit a float without rounding.
  EXPECT_EQ(m, (std::array<float, 6>{0, 100, -50, 0, 30 + 550 - 20, 40 + 10}));
}

// Each colour of the picture lands in its corner of the shown rectangle on every turn of the
// page, for an opaque picture (a JPEG inside) and one with a clear pixel (a bitmap with a mask),
// judged by our renderer and by pdftoppm on the saved file.
TEST_F(PicturePlacing, EachColourLandsInItsCornerOnEveryTurn) {
  // 200 by 100 points, so each of the four pixels covers 100 by 50.
  const Rect shown{100, 150, 300, 250};
  for (int quarters = 0; quarters < 4; ++quarters) {
    // The opaque picture and the one with a clear pixel take different ways into the PDF, so each
    // turn is tried with both.
    for (bool clear_corner : {false, true}) {
      SCOPED_TRACE("quarters " + std::to_string(quarters) + (clear_corner ? ", clear corner" : ""));
      // Drops the document of the round before, so pdf_1 starts again and the counts below are 1
      // each time.
      state.documents.clear();
      open_pdf(turned_page_pdf(quarters));
      const fs::path picture = picture_file(four_colours(clear_corner));
      auto reply = add_picture(state, "pdf_1", Placement{0, shown}, PictureFile{picture});
      ASSERT_TRUE(reply) << error_text(reply.error());
      EXPECT_EQ(reply->doc.edits, 1u);
      EXPECT_TRUE(reply->doc.dirty);
      EXPECT_TRUE(reply->doc.can_undo);
      EXPECT_EQ(reply->doc.pages[0].version, 1u);
      EXPECT_FALSE(reply->note);
      EXPECT_EQ(leftover_jpegs(), 0);

      const bool upright = quarters % 2 == 0;
      // The box is 550 by 720, and an odd number of quarters swaps the sides. Rendering at the
      // shown width makes one pixel one point, so positions on the page can be used as pixel
      // positions.
      const int shown_width = upright ? 550 : 720, shown_height = upright ? 720 : 550;
      const Picture ours = testing::render_with_library(state.documents.at("pdf_1"), 0, shown_width);
      const Picture poppler = testing::render_with_poppler(save_and_check("placed.pdf"), 1);
      for (const Picture* page : {&ours, &poppler}) {
        ASSERT_EQ(page->width, shown_width);
        ASSERT_EQ(page->height, shown_height);
        // Pixel rows count down from the top while shown y counts up from the bottom: at height
        // 720, y 225 is row 495.
        auto at = [&](int x, int y) { return page->at(x, shown_height - y); };
        // The first four points are the middles of the coloured quarters, away from blurred edges.
        // The other four lie 10 points outside each side and must still be paper, which catches a
        // picture that is too large or shifted. The clear corner lets the paper show through.
        const std::pair<std::array<int, 2>, Colour> expected[] = {
            {{150, 225}, kRed},  {{250, 225}, kGreen}, {{150, 175}, kBlue},
            {{250, 175}, clear_corner ? kPaper : kBlack},
            {{90, 200}, kPaper}, {{310, 200}, kPaper}, {{200, 140}, kPaper}, {{200, 260}, kPaper}};
        for (const auto& [point, colour] : expected) {
          const uint8_t* pixel = at(point[0], point[1]);
          EXPECT_TRUE(near(pixel, colour)) << (page == &ours ? "ours" : "pdftoppm") << " at " << point[0]
                                           << "," << point[1] << ": " << describe(pixel);
        }
      }
    }
  }
}

TEST_F(PicturePlacing, PngBytesArePlacedLikeAFile) {
  open_pdf(turned_page_pdf(1));
  // Red at the top left and black at the bottom right are opposite corners, so two points are
  // enough to notice a turned or mirrored picture.
  auto reply = add_picture(state, "pdf_1", Placement{0, Rect{100, 150, 300, 250}},
                           PictureData{png_of(four_colours())});
  ASSERT_TRUE(reply) << error_text(reply.error());
  // One quarter turn makes the page 720 wide and 550 high, hence 550 - y for the rows below.
  const Picture page = testing::render_with_library(state.documents.at("pdf_1"), 0, 720);
  EXPECT_TRUE(near(page.at(150, 550 - 225), kRed)) << describe(page.at(150, 550 - 225));
  EXPECT_TRUE(near(page.at(250, 550 - 175), kBlack)) << describe(page.at(250, 550 - 175));
  EXPECT_EQ(leftover_jpegs(), 0);
}

TEST_F(PicturePlacing, UndoBringsThePageBack) {
  open_pdf(turned_page_pdf(2));
  // Kept as pixels, so the comparison after the undo covers the whole page and not only the
  // rectangle.
  const Picture before = testing::render_with_library(state.documents.at("pdf_1"), 0, 550);
  ASSERT_TRUE(add_picture(state, "pdf_1", Placement{0, Rect{100, 150, 300, 250}},
                          PictureFile{picture_file(four_colours())}));
  // Without a visible change here, the equality at the end would prove nothing about undo.
  EXPECT_NE(testing::render_with_library(state.documents.at("pdf_1"), 0, 550).rgba, before.rgba);
  auto undone = undo_last_step(state, "pdf_1");
  ASSERT_TRUE(undone) << error_text(undone.error());
  // Undo takes the edit count back down instead of adding another edit.
  EXPECT_EQ(undone->edits, 0u);
  EXPECT_FALSE(undone->can_undo);
  EXPECT_EQ(testing::render_with_library(state.documents.at("pdf_1"), 0, 550).rgba, before.rgba);
}

// The size check comes before the picture is read: a file that is not there is only reported
// for a rectangle that passes.
TEST_F(PicturePlacing, RectanglesUnderAPointAreRefusedBeforeAnyRead) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float endless = std::numeric_limits<float>::infinity();
  // In order: half a point wide, 0.99 high, left and right reversed, undefined, endless, and
  // exactly one by one, which is the smallest allowed.
  const struct {
    Rect rect;
    bool accepted;
  } cases[] = {
      {{100, 100, 100.5f, 200}, false}, {{100, 100, 200, 100.99f}, false}, {{200, 100, 100, 200}, false},
      {{100, 100, nan, 200}, false},    {{100, 100, endless, 200}, false}, {{100, 100, 101, 101}, true},
  };
  open_pdf(turned_page_pdf(0));
  // The missing file shows how far each call came: a refused rectangle never reaches the read,
  // while the accepted one fails on it.
  const fs::path missing = temp / "not-there.png";
  for (const auto& c : cases) {
    auto refused = add_picture(state, "pdf_1", Placement{0, c.rect}, PictureFile{missing});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              c.accepted ? "Could not read " + missing.string() : "The picture is too small to place.");
  }
  // Exactly one point by one point is placed.
  auto placed = add_picture(state, "pdf_1", Placement{0, Rect{100, 100, 101, 101}},
                            PictureFile{picture_file(four_colours())});
  EXPECT_TRUE(placed) << error_text(placed.error());
}

// A failed placing leaves the document as it was, and its temporary JPEG is gone.
TEST_F(PicturePlacing, FailuresLeaveTheDocumentAsItWas) {
  Document& document = open_pdf(turned_page_pdf(1));
  // Gives the document an edit, a version and an undo step to lose, so a failure that wiped its
  // history would be seen.
  ASSERT_TRUE(add_picture(state, "pdf_1", Placement{0, Rect{300, 300, 400, 400}},
                          PictureFile{picture_file(four_colours())}));
  // Cleared so that a failed placing that marks the document as changed would show.
  document.dirty = 0;  // as if saved since
  const Picture before = testing::render_with_library(document, 0, 720);
  const fs::path picture = picture_file(four_colours());

  // The only page has index 0. The picture is prepared before the page is looked at, so this
  // failure happens while a temporary JPEG may exist, and the remover has to take it away.
  auto past_end = add_picture(state, "pdf_1", Placement{3, Rect{10, 10, 50, 50}}, PictureFile{picture});
  ASSERT_FALSE(past_end);
  EXPECT_EQ(leftover_jpegs(), 0);

  // PNG bytes that hold a JPEG.
  std::vector<uint8_t> jpeg_inside;
  ASSERT_TRUE(write_jpeg(four_colours(), 90, temp / "real.jpg"));
  std::ifstream in(temp / "real.jpg", std::ios::binary);
  jpeg_inside.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // The picture itself is a valid JPEG, so the refusal is about the format of the bytes and not
  // about damage.
  auto unreadable = add_picture(state, "pdf_1", Placement{0, Rect{10, 10, 50, 50}}, PictureData{jpeg_inside});
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "That picture could not be read");

  // An unknown id is also found out only after the picture has been prepared.
  auto closed = add_picture(state, "pdf_7", Placement{0, Rect{10, 10, 50, 50}}, PictureFile{picture});
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().message, "That PDF is not open any more.");
  EXPECT_EQ(leftover_jpegs(), 0);

  const Document& after = state.documents.at("pdf_1");
  EXPECT_EQ(testing::render_with_library(after, 0, 720).rgba, before.rgba);
  // All of these still describe the first placing alone.
  EXPECT_EQ(after.edits, 1u);
  EXPECT_FALSE(after.dirty);
  EXPECT_EQ(after.page_versions, std::vector<uint32_t>{1});
  EXPECT_EQ(after.undo.steps.size(), 1u);
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Packs three bytes into 24 bits, with zeros for bytes past the end.
    const uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    // Takes six bits at a time from the top, with shifts of 18, 12, 6 and 0. When one byte is
    // left, i + 1 equals the size, so two digits are written and then two equals signs; two bytes
    // left give three digits and one sign.
    for (size_t k = 0; k < 4; ++k) text += i + k <= bytes.size() ? digits[(n >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A signature as the interface sends it (a PNG data URL) and a picture file, through the
// dispatcher, its engine thread and the counts the busy report reads.
TEST(PicturePlacingDispatch, DataUrlAndFileThenUndo) {
  testing::TempFolder temp;
  testing::write_bytes(temp / "page.pdf", turned_page_pdf(1));
  write_file(temp / "photo.png", png_of(four_colours()));
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, temp.path());
  using testing::call;
  using testing::reply_text;
  const std::string opened = reply_text(call(*core, "pdf_open", "{\"path\":" + testing::json_path(temp / "page.pdf") + "}"));
  ASSERT_TRUE(has(opened, "\"id\":\"pdf_1\"")) << opened;

  // Shared by both placings, so they differ only in where the picture comes from.
  const std::string at = R"("at":{"page":0,"rect":{"left":100,"bottom":150,"right":300,"top":250}})";
  const std::string signed_page = reply_text(call(*core, "pdf_add_picture",
      R"({"id":"pdf_1",)" + at + R"(,"png":"data:image/png;base64,)" + base64(png_of(four_colours(true))) + "\"}"));
  EXPECT_TRUE(has(signed_page, "\"edits\":1")) << signed_page;
  EXPECT_TRUE(has(signed_page, "\"note\":null")) << signed_page;
  // One document has unsaved changes, and with the reply in hand no change is still running.
  EXPECT_EQ(core->engine.unsaved->load(), 1u);
  EXPECT_EQ(core->engine.changing->load(), 0u);

  // This picture is opaque and comes by path, while the signature had a clear pixel and came as
  // data.
  const std::string photo = reply_text(call(*core, "pdf_add_picture",
      R"({"id":"pdf_1",)" + at + ",\"path\":" + testing::json_path(temp / "photo.png") + "}"));
  EXPECT_TRUE(has(photo, "\"edits\":2")) << photo;
  EXPECT_EQ(leftover_jpegs(), 0);

  // Half a point wide, so the engine's sentence has to come back through the dispatcher as an
  // error.
  EXPECT_EQ(reply_text(call(*core, "pdf_add_picture",
                            R"({"id":"pdf_1","at":{"page":0,"rect":{"left":100,"bottom":150,"right":100.5,"top":250}},"path":)" +
                                testing::json_path(temp / "photo.png") + "}")),
            "error: The picture is too small to place.");
  // Neither png nor path is given, so there is no source to read.
  EXPECT_EQ(reply_text(call(*core, "pdf_add_picture", R"({"id":"pdf_1",)" + at + "}")), "error: No picture was given.");
  EXPECT_EQ(core->engine.changing->load(), 0u);

  const std::string undone = reply_text(call(*core, "pdf_undo", R"({"id":"pdf_1"})"));
  // Two pictures were placed and the two refused calls added nothing, so one undo leaves one edit.
  EXPECT_TRUE(has(undone, "\"edits\":1")) << undone;
  EXPECT_TRUE(call(*core, "pdf_close", R"({"id":"pdf_1"})").is_json());
}

}  // namespace
}  // namespace pdf_engine
