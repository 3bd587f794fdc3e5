/*
 * Adds marks to real PDF pages and judges them mainly by their pixels. The usual path is to open a
 * document as pdf_1, call add_mark, save, have qpdf check the file and sample a picture that
 * pdftoppm made from it. Picture rows count downwards and page y counts upwards, so sample points
 * go through row(). Other tests look at the stored path object, at a turned page and at rectangles
 * that must be refused.
 */
#include "editor/marks.hpp"

#include <gtest/gtest.h>

#include "editor/page_tools.hpp"
#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::CoverMark;
using app_core::HighlightMark;
using app_core::OutlineMark;
using app_core::Placement;
using app_core::Rect;
using testing::corpus_file;
using testing::Picture;

const char* const minimal = "001-trivial/minimal-document.pdf";
// The first line of that page ("Lorem ipsum ..."), from x 100 to 506, y 744.6 to 754.3.
const Rect first_line{95, 740, 300, 760};
// Height in points of the page in the minimal document, needed to turn a page y into a picture
// row.
constexpr float page_height = 841.89f;

class Marks : public ::testing::Test {
 protected:
  void SetUp() override {
    // FAIL is fatal, and googletest skips the test body after a fatal failure in SetUp, so no test
    // runs without the library.
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  // The id is fixed to pdf_1, which the tests below pass to add_mark.
  Document& open(const char* file = minimal) {
    return testing::open_test_document(state, "pdf_1", corpus_file(file), temp.path());
  }

  // Saves, checks the file with qpdf and renders its first page with pdftoppm.
  Picture saved_and_rendered() {
    fs::path out = temp / "marked.pdf";
    auto saved = save_document(state, "pdf_1", out);
    // ASSERT macros need a function returning void, so this helper can only record failures and
    // carry on. Callers therefore assert that the picture has a width before they read pixels.
    EXPECT_TRUE(saved) << (saved ? "" : error_text(saved.error()));
    auto check = testing::run_command("qpdf --check " + testing::quoted(out));
    EXPECT_EQ(check.status, 0) << check.output;
    return testing::render_with_poppler(out, 1);
  }

  // Pixel rows in a picture one pixel per point, for a page-space y.
  static int row(float y) { return static_cast<int>(page_height - y); }

  EngineState state;
  testing::TempFolder temp;
};

// Returns the lowest red value in the box, with x1 and y1 excluded; an empty box gives 255, the
// same as blank paper. Rows must come top first: row(754) is 87 and row(745) is 96.
int darkest(const Picture& picture, int x0, int y0, int x1, int y1) {
  int least = 255;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) least = std::min<int>(least, picture.at(x, y)[0]);
  return least;
}

TEST_F(Marks, HighlightMultipliesOverTheText) {
  open();
  auto reply = add_mark(state, "pdf_1", Placement{0, first_line}, HighlightMark{"#ffe066"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_TRUE(reply->doc.dirty);
  EXPECT_TRUE(reply->doc.can_undo);
  EXPECT_FALSE(reply->note);

  Picture page = saved_and_rendered();
  ASSERT_GT(page.width, 0);
  // Paper inside the mark takes the colour multiplied in at alpha 150: blue falls, red stays.
  const uint8_t* paper = page.at(97, row(750));
  // At x 97 the sample is inside the mark, which starts at 95, but left of the letters, which
  // start at 100. For #ffe066 the expected green is 255 - 31 * 150 / 255 = 237 and the expected
  // blue is 255 - 153 * 150 / 255 = 165.
  EXPECT_GT(paper[0], 245);
  EXPECT_NEAR(paper[1], 255 - (255 - 224) * 150 / 255, 6);
  EXPECT_NEAR(paper[2], 255 - (255 - 102) * 150 / 255, 6);
  // The letters still show through, dark as before.
  EXPECT_LT(darkest(page, 100, row(754), 130, row(745)), 80);
  // Outside the mark the page is untouched.
  EXPECT_EQ(page.at(90, row(730))[2], 255);
}

TEST_F(Marks, CoverHidesTheText) {
  open();
  auto reply = add_mark(state, "pdf_1", Placement{0, first_line}, CoverMark{"#FFFFFF"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  Picture page = saved_and_rendered();
  ASSERT_GT(page.width, 0);
  // The box is two points inside the cover on each side, which keeps blended edge pixels out. A
  // minimum of 255 means not one pixel of a letter is left.
  EXPECT_EQ(darkest(page, 97, row(758), 298, row(742)), 255);
  // The next line, below the cover, is still there.
  EXPECT_LT(darkest(page, 90, row(740), 300, row(725)), 80);
}

TEST_F(Marks, OutlineStrokesTheBoxOnly) {
  open();
  auto reply = add_mark(state, "pdf_1", Placement{0, Rect{300, 300, 400, 400}}, OutlineMark{"#ff0000", 4});
  ASSERT_TRUE(reply) << error_text(reply.error());
  Picture page = saved_and_rendered();
  ASSERT_GT(page.width, 0);
  // The stroke is centred on the edge, so a width of 4 covers y 398 to 402 and this sample hits
  // its middle. Red ink shows as low green, since white paper has green at 255.
  const uint8_t* edge = page.at(350, row(400));
  EXPECT_GT(edge[0], 200);
  EXPECT_LT(edge[1], 60);
  EXPECT_LT(page.at(300, row(350))[1], 60);
  const uint8_t* inside = page.at(350, row(350));
  EXPECT_EQ(inside[1], 255);  // no fill
}

TEST_F(Marks, OutlineWidthIsKeptBetweenAQuarterAndTwentyFourPoints) {
  open();
  // A width of 100 has to come out as 24, and the width of 0 on the next line as 0.25.
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{100, 100, 300, 300}}, OutlineMark{"#000000", 100}));
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{400, 100, 500, 300}}, OutlineMark{"#000000", 0}));
  Picture page = saved_and_rendered();
  ASSERT_GT(page.width, 0);
  // 24 points wide, centred on the edge: 12 points either side of x 100, nothing at 14.
  EXPECT_LT(page.at(100 + 10, row(200))[0], 60);
  // Without the upper limit the line would reach from x 50 to 150 and darken both of these points.
  EXPECT_EQ(page.at(100 + 14, row(200))[0], 255);
  EXPECT_EQ(page.at(100 - 14, row(200))[0], 255);
  // A quarter point still leaves a faint line.
  EXPECT_LT(darkest(page, 398, row(200), 402, row(199)), 255);
}

TEST_F(Marks, AMarkOnATurnedPageLandsOnTheShownRectangle) {
  open();
  // Turns page 0 by one quarter, so its shown width and height change places.
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::RotatePage{0, 1}));
  // Shown page is 841.89 wide and 595.276 high; cover a box near its top-left corner.
  const Rect shown{50, 450, 250, 550};
  auto reply = add_mark(state, "pdf_1", Placement{0, shown}, CoverMark{"#0000ff"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_FLOAT_EQ(reply->doc.pages[0].width, 841.89f);

  fs::path out = temp / "turned.pdf";
  ASSERT_TRUE(save_document(state, "pdf_1", out));
  Picture page = testing::render_with_poppler(out, 1);
  ASSERT_EQ(page.width, 842);
  const int shown_height = 595;
  // Takes shown coordinates with y upwards and flips them into a row: y 545 becomes row 50.
  auto blue = [&](float x, float y) {
    const uint8_t* p = page.at(static_cast<int>(x), static_cast<int>(shown_height - y));
    return p[2] > 200 && p[0] < 60 && p[1] < 60;
  };
  // The first two points lie five points inside opposite corners and the third is the centre. The
  // four after them lie five points beyond the left, right, bottom and top sides, so a mirrored,
  // shifted or unrotated box fails at least one check.
  EXPECT_TRUE(blue(55, 545));
  EXPECT_TRUE(blue(245, 455));
  EXPECT_TRUE(blue(150, 500));
  EXPECT_FALSE(blue(45, 500));
  EXPECT_FALSE(blue(255, 500));
  EXPECT_FALSE(blue(150, 445));
  EXPECT_FALSE(blue(150, 555));
  // Draws the document still open in the engine, to show that it agrees with the saved file.
  Picture ours = testing::render_with_library(state.documents.at("pdf_1"), 0, 842);
  const uint8_t* p = ours.at(150, shown_height - 500);
  EXPECT_TRUE(p[2] > 200 && p[0] < 60);
}

TEST_F(Marks, RectanglesTooSmallAreRefusedBeforeTheDocumentIsLookedUp) {
  struct Case {
    Rect rect;
    bool accepted;
  } cases[] = {
      {{100, 100, 100.4f, 200}, false},
      {{100, 100, 200, 100.4f}, false},
      {{200, 100, 100, 200}, false},  // right left of left
      {{100, 100, 100.5f, 100.5f}, true},
      {{100, 100, std::numeric_limits<float>::quiet_NaN(), 200}, false},
      {{100, 100, std::numeric_limits<float>::infinity(), 200}, false},
  };
  open();
  // Each rectangle is tried twice. With the unknown id pdf_9 the message tells which check came
  // first: a good rectangle gets as far as the lookup, a bad one does not. With pdf_1 only the
  // rectangle decides.
  for (const Case& c : cases) {
    auto missing = add_mark(state, "pdf_9", Placement{0, c.rect}, CoverMark{"#000000"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, c.accepted ? "That PDF is not open any more."
                                                  : "Drag across the part of the page to mark.");
    EXPECT_EQ(add_mark(state, "pdf_1", Placement{0, c.rect}, CoverMark{"#000000"}).has_value(), c.accepted);
  }
}

TEST_F(Marks, TheMarkIsAPathWithTheKindsColours) {
  Document& doc = open();
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, first_line}, HighlightMark{"#ffe066"}));
  const PdfiumCalls& library = pdfium();
  FPDF_PAGE page = library.FPDF_LoadPage(doc.pdf.handle(), 0);
  // draw_mark appends its path, so the new mark is the last object on the page.
  int last = library.FPDFPage_CountObjects(page) - 1;
  FPDF_PAGEOBJECT path = library.FPDFPage_GetObject(page, last);
  EXPECT_EQ(library.FPDFPageObj_GetType(path), FPDF_PAGEOBJ_PATH);
  unsigned r = 0, g = 0, b = 0, a = 0;
  ASSERT_TRUE(library.FPDFPageObj_GetFillColor(path, &r, &g, &b, &a));
  // The alpha of 150 is stored in the path's fill colour itself, next to the parsed red, green and
  // blue.
  EXPECT_EQ(std::vector<unsigned>({r, g, b, a}), std::vector<unsigned>({255, 224, 102, 150}));
  float left = 0, bottom = 0, right = 0, top = 0;
  ASSERT_TRUE(library.FPDFPageObj_GetBounds(path, &left, &bottom, &right, &top));
  EXPECT_NEAR(left, 95, 0.01);
  EXPECT_NEAR(top, 760, 0.01);
  library.FPDF_ClosePage(page);
}

}  // namespace
}  // namespace pdf_engine
