/*
 * Checks picking from a picture, from its small arithmetic helpers up to whole pages that are
 * generated, rendered and read by the real recogniser. The page tests write a PDF, in most cases
 * turn it into a scan, and compare the picked block with where MuPDF finds the same lines or with
 * the words that were set. Results that pass through rendering or recognition get tolerances,
 * while values chosen from a table or by a rule are compared exactly. The last test covers the
 * replies that carry a reason instead of a block.
 */
#include "ocr/picture_pick.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/document_page.hpp"
#include "editor/hex_color.hpp"
#include "export/text_export.hpp"
#include "replace/page_letters_store.hpp"
#include "testing/ocr_test_pages.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

// Every matched case has the base factor 60 / 40 = 1.5. A stretch of 1.05 moves into the factor,
// 1.1 is kept as it is, and 1.4 and 0.7 are held at the limits 1.25 and 0.8.
TEST(DrawnScale, SmallWidthDifferencesGoIntoTheSize) {
  const KnownFamily& arial = KNOWN_FAMILIES[0];
  struct Case {
    std::optional<float> stretch;  // none: no match
    float factor;
    float drawn_stretch;
  };
  // A match of em size 60 for a line 40 pixels above its baseline.
  const Case cases[] = {
      {std::nullopt, 1.3888889f, 1.0f},
      {1.0f, 1.5f, 1.0f},
      {1.05f, 1.05f * 1.5f, 1.0f},  // |ln 1.05| = 0.049
      {1.4f, 1.5f, 1.25f},
      {0.7f, 1.5f, 0.8f},
      {1.1f, 1.5f, 1.1f},
  };
  for (const Case& c : cases) {
    std::optional<FontMatch> match;
    if (c.stretch) match = FontMatch{"/x.ttf", &arial, 60.0f, *c.stretch, 0.9f};
    const DrawnScale scale = drawn_scale(match, 40);
    EXPECT_FLOAT_EQ(scale.factor, c.factor) << c.stretch.value_or(0);
    EXPECT_FLOAT_EQ(scale.stretch, c.drawn_stretch) << c.stretch.value_or(0);
  }
  // An ascent of 0 is divided as 1, so the factor equals the em size.
  EXPECT_FLOAT_EQ(drawn_scale(FontMatch{"/x.ttf", &arial, 60.0f, 1.0f, 0.9f}, 0).factor, 60.0f) << "ascent at least 1";
}

// The second line's left edge is NaN, so the union must keep 10 from the first; its other edges
// widen the result to 680 and 250. The index 21 ties the last check to the order of the family
// table, so moving rows there means changing it here.
TEST(BlockRect, UnionFromTheFirstLine) {
  std::vector<app_core::BlockLine> lines(2);
  lines[0].rect = {10, 700, 200, 712};
  lines[1].rect = {NAN, 680, 250, 692};
  EXPECT_EQ(block_rect(lines), (app_core::Rect{10, 680, 250, 712}));
  EXPECT_EQ(family_or_default(nullptr)->key, "arial");
  EXPECT_EQ(family_or_default(&KNOWN_FAMILIES[21])->key, "timesnewroman");
}

// Builds documents whose text exists only as pixels, together with the line positions to expect.
// The engine state and the temporary directory come from EngineTest.
class PictureTest : public EngineTest {
 protected:
  // A Pango page scanned at 300 dpi; `lines` gets where MuPDF reads its lines on the original.
  Document& scanned(const std::string& name, const std::string& font, const std::string& text,
                    std::vector<ReadLine>& lines, bool markup = false) {
    // The lines are read from the PDF before it is scanned, because the scan has no text left for
    // MuPDF to find. The tools are given page 1 where the engine calls use index 0.
    const fs::path set = pango_pdf(dir.path, name, font, text, "#000000", "#ffffff", markup);
    lines = read_lines_with_mutool(set, 1);
    const fs::path scan = scanned_pdf(set, 1, 300, dir.path / "scans");
    return open_test_document(state, "pdf_" + std::to_string(++count), scan, dir.path / "undo");
  }
  // The middle of a line in page coordinates (y upwards) of a page `height` points high.
  static app_core::Area middle_of(const ReadLine& line, float height) {
    // MuPDF measures down from the top of the page, so the height is subtracted from. Halfway
    // between top and baseline puts the click on the letters: a top of 72 and baseline of 84 on a
    // 792 point page give y = 714.
    return app_core::PointArea{static_cast<float>((line.left + line.right) / 2),
                               height - static_cast<float>((line.top + line.baseline) / 2)};
  }
  // A page that fails to load gives 0 instead of stopping the test; the click then lands off the
  // page and the later checks fail.
  float page_height(const Document& document) {
    auto page = load_document_page(pdfium(), document.pdf.handle(), 0);
    return page ? pdfium().FPDF_GetPageHeightF(page->get()) : 0.0f;
  }
  // Raised before use, so each document a test opens through `scanned` gets its own id, starting
  // with pdf_1.
  int count = 0;
};

// Two lines are set and only the first is clicked, which also shows that the neighbouring line
// inside the click's band is left out. The regular and bold cases must come back as different
// faces of the same family.
TEST_F(PictureTest, ClickOnAScannedLineMatchesItsFamilyAndSize) {
  struct Case {
    const char* font;
    const char* face;
    const char* name;
  };
  const Case cases[] = {
      {"Liberation Serif 12", "timesnewroman", "Times New Roman"},
      {"Liberation Serif Bold 12", "timesnewromanbold", "Times New Roman Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    std::vector<ReadLine> lines;
    Document& document =
        scanned(c.face, c.font, "Please see the signed agreement enclosed\nwith our thanks for your patience", lines);
    ASSERT_EQ(lines.size(), 2u);
    const float height = page_height(document);
    const auto picked = pick(state, document.id, 0, middle_of(lines[0], height), pick_from_picture);
    ASSERT_TRUE(picked) << error_text(picked.error());
    ASSERT_TRUE(picked->block) << picked->why.value_or("");
    const app_core::Block& block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].text, "Please see the signed agreement enclosed");
    // Size comes from pixel measurements, so it may be off by 8 percent, here 0.96 points. The
    // baseline below must agree within half a point.
    EXPECT_NEAR(block.lines[0].size, 12.0f, 12.0f * 0.08f);
    EXPECT_NEAR(block.lines[0].baseline, height - lines[0].baseline, 0.5);
    ASSERT_TRUE(block.drawn);
    EXPECT_EQ(block.drawn->face, c.face);
    // Exact equality works because a small width difference makes drawn_scale return the constant
    // 1 and put the difference into the size.
    EXPECT_EQ(block.drawn->stretch, 1.0f);
    EXPECT_FALSE(block.drawn->from_page);
    EXPECT_EQ(block.font.name, c.name);
    EXPECT_EQ(block.font.family, "Times New Roman");
    EXPECT_TRUE(block.font.serif);
    EXPECT_FALSE(block.font.mono);
    EXPECT_EQ(block.align, app_core::Align::Left);
    // The text was read from pixels, so the line refers to no text objects of the page.
    EXPECT_TRUE(block.lines[0].objects.empty());
    // Scanned black on white, with a little noise.
    const auto ink = parse_hex_color(block.font.color);
    const auto paper = parse_hex_color(block.drawn->paper);
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(ink[k], 24);
      EXPECT_GE(paper[k], 236);
    }
  }
}

// The short line is red and comes first, the longer one is blue, so taking the look from the first
// line instead of the widest would fail the colour checks.
TEST_F(PictureTest, DraggedBoxTakesItsLinesAndTheWidestLinesLook) {
  // In colour, read straight from the rendered page (the scans are grey).
  const fs::path pdf = pango_pdf(dir.path, "two", "Liberation Sans 14",
                                 "<span foreground='#b00000'>Short line</span>\n"
                                 "<span foreground='#0030a0'>A much longer second line</span>",
                                 "#000000", "#ffffff", true);
  const auto lines = read_lines_with_mutool(pdf, 1);
  ASSERT_EQ(lines.size(), 2u);
  Document& document = open_test_document(state, "pdf_two", pdf, dir.path / "undo");
  const float height = page_height(document);
  // Runs from the second line's bottom to the first line's top with 2 points to spare, after
  // turning MuPDF's downward y into page y.
  const app_core::Rect box{static_cast<float>(lines[0].left) - 2, height - static_cast<float>(lines[1].bottom) - 2,
                           static_cast<float>(lines[1].right) + 2, height - static_cast<float>(lines[0].top) + 2};
  // Calls the picture reader directly: this PDF still has real text, and going through `pick`
  // could answer from that instead of the pixels.
  const auto picked = pick_from_picture(state, document.id, 0, app_core::RectArea{box});
  ASSERT_TRUE(picked) << error_text(picked.error());
  ASSERT_TRUE(picked->block) << picked->why.value_or("");
  const app_core::Block& block = *picked->block;
  ASSERT_EQ(block.lines.size(), 2u);
  EXPECT_EQ(block.lines[0].text, "Short line");
  EXPECT_EQ(block.lines[1].text, "A much longer second line");
  const auto ink = parse_hex_color(block.font.color);  // the second line's blue, not the first's red
  EXPECT_NEAR(ink[0], 0x00, 8);
  EXPECT_NEAR(ink[1], 0x30, 8);
  EXPECT_NEAR(ink[2], 0xa0, 8);
  EXPECT_EQ(block.drawn->face, "arial");
  // The block's rectangle is the union of its lines, so its top must come from the upper line and
  // its right edge from the longer one.
  EXPECT_EQ(block.rect.top, block.lines[0].rect.top);
  EXPECT_EQ(block.rect.right, block.lines[1].rect.right);
}

// The thousands comma and the decimal point must not stop the line from counting as a number,
// since alignment depends on that test alone.
TEST_F(PictureTest, AnAmountAloneIsRightAligned) {
  std::vector<ReadLine> lines;
  Document& document = scanned("amount", "Liberation Sans 12", "1,250.00", lines);
  const float height = page_height(document);
  const auto picked = pick(state, document.id, 0, middle_of(lines[0], height), pick_from_picture);
  ASSERT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
  EXPECT_EQ(picked->block->lines[0].text, "1,250.00");
  EXPECT_EQ(picked->block->align, app_core::Align::Right);
}

// A scan 2300 or 3100 points wide is brought down to the recogniser's widest picture, not one pixel
// past it: a click reads its line, the text export its text and page letters are cut from it.
TEST_F(PictureTest, AScanWiderThanTheRecogniserTakesIsReadByEveryPath) {
  // At the usual 4 pixels per point these pages would be 9200 and 12400 pixels wide.
  const std::string words = "Wide pages read whole";
  for (const int width : {2300, 3100}) {
    SCOPED_TRACE(width);
    // The text starts at x = 1000 on a baseline of y = 60, so the click at (1100, 72) below falls
    // 100 points into the words and 12 above the baseline.
    const std::string content = "BT /F1 40 Tf 1000 60 Td (" + words + ") Tj ET";
    const fs::path source = dir.path / ("wide-" + std::to_string(width)) / "set.pdf";
    fs::create_directories(source.parent_path());
    // The objects refer to each other by their place in this list, counted from 1: the page is the
    // third, its contents the fourth and the font the fifth. Adding or moving one means
    // renumbering the references.
    write_bytes(source, make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) +
                                      " 160] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                      "\nendstream",
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
    // At 144 dpi the scan keeps the page's width in points exactly.
    const fs::path scan = scanned_pdf(source, 1, 144, dir.path / "scans");
    Document& document = open_test_document(state, "pdf_wide_" + std::to_string(width), scan, dir.path / "undo");

    // Each path is judged on its own, so one refusal does not hide another.
    const auto picked = pick(state, document.id, 0, app_core::PointArea{1100, 72}, pick_from_picture);
    ASSERT_TRUE(picked) << error_text(picked.error());
    std::string clicked;
    // Without a block the loop runs over an empty list, so the comparison below fails and prints
    // the reason instead of the test reading a block that is not there.
    for (const auto& line : picked->block ? picked->block->lines : std::vector<app_core::BlockLine>{}) clicked += line.text;
    // Both sides are reduced to letters and digits, so a difference in spacing between the reading
    // and the set words does not matter.
    EXPECT_EQ(letters_and_digits(clicked), letters_and_digits(words)) << "click: " << picked->why.value_or("");

    const auto exported = read_page_lines(pdfium(), document, default_page_recognizer());
    ASSERT_TRUE(exported) << error_text(exported.error());
    ASSERT_EQ(exported->size(), 1u);
    std::string read;
    for (const std::string& line : (*exported)[0]) read += line;
    EXPECT_EQ(letters_and_digits(read), letters_and_digits(words)) << "text export";

    const auto letters = build_page_letters(pdfium(), document, 0);
    EXPECT_TRUE(letters) << "page letters: " << error_text(letters.error());
    // The expectation above does not end the test, so the result is looked into only when there is
    // one.
    if (letters) {
      // The phrase has 18 letters. It contains no f, so no joined glyph such as fi can cost a
      // letter, and each one should be cut out.
      EXPECT_GE(letters->letters.size(), letters_and_digits(words).size());
    }
  }
}

// Nothing readable is a successful call with `why` set and no block; only the closed document at
// the end is an error. The sentences are spelled out here, so a change to their wording has to be
// made in this test too.
TEST_F(PictureTest, ReasonsWithoutABlock) {
  Document& photo =
      open_test_document(state, "pdf_photo", corpus("003-pdflatex-image/pdflatex-image.pdf"), dir.path / "undo");
  // The click lands on the image, and that is what selects the sentence about the picture over the
  // general one used for the blank page.
  const auto on_photo = pick(state, photo.id, 0, app_core::PointArea{300, 500}, pick_from_picture);
  ASSERT_TRUE(on_photo) << error_text(on_photo.error());
  EXPECT_EQ(on_photo->why, "No text could be read in this part of the picture. Drag a box around the words.");
  EXPECT_FALSE(on_photo->block);

  write_bytes(dir.path / "blank.pdf", single_page_pdf("/MediaBox [0 0 612 792]"));
  Document& blank = open_test_document(state, "pdf_blank", dir.path / "blank.pdf", dir.path / "undo");
  const auto on_blank = pick(state, blank.id, 0, app_core::PointArea{300, 400}, pick_from_picture);
  ASSERT_TRUE(on_blank);
  EXPECT_EQ(on_blank->why, "There is no text there. Drag across the words you want to change.");
  // A tiny dragged box is widened by 4 points each side and read.
  const auto tiny = pick(state, blank.id, 0, app_core::RectArea{{300, 400, 300.5f, 400.5f}}, pick_from_picture);
  // The half point box grows to 8.5 points a side, enough to pass the one point minimum, so this
  // reply comes after the page was really rendered and read.
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->why, "There is no text there. Drag across the words you want to change.");
  // A click far below the page reads nothing at all.
  const auto outside = pick(state, blank.id, 0, app_core::PointArea{300, -100}, pick_from_picture);
  // The band around y = -100 is cut at the page's bottom edge and has no height left, so this
  // reply comes before any rendering.
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->why, "There is no text there. Drag across the words you want to change.");

  // Called directly so that the picture reader's own lookup of the id is what gets tested.
  const auto closed = pick_from_picture(state, "pdf_gone", 0, app_core::PointArea{1, 1});
  ASSERT_FALSE(closed);
  EXPECT_EQ(error_text(closed.error()), "That PDF is not open any more.");
  // Earlier picks in this test share the same state, so this shows that the failed call leaves the
  // index in place.
  EXPECT_TRUE(state.font_index) << "built on the first picture pick, kept after an error";
}

}  // namespace
}  // namespace pdf_engine::testing
