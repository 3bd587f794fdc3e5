#include "replace/line_picture_placing.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "editor/document_page.hpp"
#include "raster/page_render.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

using app_core::Align;

// 4 pixels a point; the letter is 8 x 6 pixels with two blank columns on its left and one on its
// right, solid ink between, standing on the baseline at line pixel x 3.
constexpr float kScale = 4.0f;

PageLetter margined_letter() {
  PageLetter letter;
  letter.width = 8;
  letter.height = 6;
  letter.ascent = 6;
  letter.coverage.assign(48, 0);
  for (int row = 0; row < 6; ++row) {
    for (int column = 2; column < 7; ++column) letter.coverage[row * 8 + column] = 255;
  }
  return letter;
}

class LinePicturePlacing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    const std::vector<DrawnPiece> pieces{LetterPiece{&letter, 1.0f, 3, -6}};
    auto composed = compose_line_picture(pieces, {200, 30, 30});
    ASSERT_TRUE(composed);
    line = std::move(composed).value();
  }

  // A blank Letter page of a document of its own.
  FPDF_PAGE fresh_page() {
    page.reset();
    const std::string id = "pdf_" + std::to_string(++opened);
    const auto file = testing::write_pdf(temp.path(), id + ".pdf", testing::pdf_with_content(""));
    document = &testing::open_test_document(state, id, file, temp.path());
    auto loaded = load_document_page(pdfium(), document->pdf.handle(), 0);
    EXPECT_TRUE(loaded);
    page.emplace(std::move(loaded).value());
    return page->get();
  }

  void TearDown() override { page.reset(); }

  // The ink of the page between x 90 and 210 and y 490 and 510, at 4 pixels a point: its first
  // and last-plus-one columns and its bottom row plus one, in page points.
  struct InkSpan {
    float left = 0, right = 0, bottom = 0;
    bool red = true;
  };
  InkSpan rendered_ink() {
    EXPECT_TRUE(pdfium().FPDFPage_GenerateContent(page->get()));
    auto region = render_page_region(pdfium(), page->get(), nullptr, 90, 490, 210, 510, kScale);
    EXPECT_TRUE(region);
    InkSpan span;
    std::optional<std::uint64_t> first, last, lowest;
    for (std::uint64_t row = 0; row < region->height; ++row) {
      for (std::uint64_t column = 0; column < region->width; ++column) {
        const std::uint8_t* bgra = &region->pixels[(row * region->width + column) * 4];
        if (bgra[0] == 255 && bgra[1] == 255 && bgra[2] == 255) continue;
        if (!(bgra[2] > 150 && bgra[1] < 80 && bgra[0] < 80)) span.red = false;
        if (!first || column < *first) first = column;
        if (!last || column > *last) last = column;
        if (!lowest || row > *lowest) lowest = row;
      }
    }
    EXPECT_TRUE(first && last && lowest);
    span.left = 90 + static_cast<float>(first.value_or(0)) / kScale;
    span.right = 90 + static_cast<float>(last.value_or(0) + 1) / kScale;
    span.bottom = 510 - static_cast<float>(lowest.value_or(0) + 1) / kScale;
    return span;
  }

  EngineState state;
  testing::TempFolder temp;
  Document* document = nullptr;
  int opened = 0;
  std::optional<LoadedPage> page;
  PageLetter letter = margined_letter();
  LinePicture line;
};

TEST_F(LinePicturePlacing, TheInkKeepsTheChosenEdgeOnTheBaseline) {
  // The ink is 5 pixels wide: 1.25 points.
  struct Case {
    Align align;
    float right;
    float ink_left;
  };
  // Edges chosen so that the ink falls on whole pixels of the rendering.
  const Case cases[] = {
      {Align::Left, 200.0f, 100.0f}, {Align::Right, 200.0f, 198.75f}, {Align::Center, 201.75f, 150.25f}};
  ASSERT_EQ(line.ink_left, 5);
  ASSERT_EQ(line.ink_right, 10);
  for (const Case& c : cases) {
    SCOPED_TRACE(app_core::align_name(c.align));
    FPDF_PAGE blank = fresh_page();
    NoteList notes;
    const auto pen = place_line_picture(pdfium(), document->pdf.handle(), blank, line, kScale,
                                        {c.align, 100.0f, c.right}, 500.0f, 612.0f, notes);
    ASSERT_TRUE(pen);
    EXPECT_FLOAT_EQ(*pen, c.ink_left - 5 / kScale);
    const InkSpan ink = rendered_ink();
    EXPECT_FLOAT_EQ(ink.left, c.ink_left);
    EXPECT_FLOAT_EQ(ink.right, c.ink_left + 1.25f);
    EXPECT_FLOAT_EQ(ink.bottom, 500.0f);
    // The picture's blank margins are transparent: all that shows is the ink, in its colour.
    EXPECT_TRUE(ink.red);
    EXPECT_TRUE(notes.texts().empty());
  }
}

TEST_F(LinePicturePlacing, InkPastThePageEdgeIsNotedAndPlacedAllTheSame) {
  struct Case {
    Align align;
    float left, right;
    bool noted;
  };
  const Case cases[] = {
      {Align::Right, 500.0f, 613.5f, true},   // ink ends 1.5 points past the right edge
      {Align::Right, 500.0f, 613.0f, false},  // a point past is allowed
      {Align::Left, -1.25f, 0.0f, true},
      {Align::Left, -1.0f, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.left << " to " << c.right);
    FPDF_PAGE blank = fresh_page();
    const int before = pdfium().FPDFPage_CountObjects(blank);
    NoteList notes;
    ASSERT_TRUE(place_line_picture(pdfium(), document->pdf.handle(), blank, line, kScale,
                                   {c.align, c.left, c.right}, 500.0f, 612.0f, notes));
    EXPECT_EQ(pdfium().FPDFPage_CountObjects(blank), before + 1);
    EXPECT_EQ(notes.joined(), c.noted ? std::optional<std::string>(kPastTheEdgeNote) : std::nullopt);
  }
}

}  // namespace
}  // namespace pdf_engine
