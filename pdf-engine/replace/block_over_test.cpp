#include "replace/block_over.hpp"

#include <gtest/gtest.h>

#include "editor/document_page.hpp"
#include "replace/line_over.hpp"
#include "replace/page_objects.hpp"
#include "replace/paper_cover.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

using app_core::Align;
using app_core::Block;
using app_core::BlockLine;
using app_core::Rect;

TEST(LineBox, PadGrowsWithTheSizeBetweenTwoFifthsAndOneAndAHalf) {
  struct Case {
    float size, pad;
  } cases[] = {{3, 0.4f}, {10, 0.8f}, {30, 1.5f}, {0, 0.4f}};
  for (const auto& c : cases) {
    BlockLine line;
    line.size = c.size;
    line.rect = Rect{110, 20, 100, 10};  // corners out of order
    PageRect box = line_box(line);
    EXPECT_FLOAT_EQ(box.left, 100 - c.pad) << c.size;
    EXPECT_FLOAT_EQ(box.right, 110 + c.pad) << c.size;
    EXPECT_FLOAT_EQ(box.bottom, 10 - c.pad) << c.size;
    EXPECT_FLOAT_EQ(box.top, 20 + c.pad) << c.size;
  }
}

// A 20 x 20 rendering at one pixel a point of a page whose visible box starts at (0, 20).
RegionPicture paper(unsigned char grey) {
  RegionPicture p;
  p.width = p.height = 20;
  p.scale = 1;
  p.box_top = 20;
  p.pixels.assign(20 * 20 * 4, grey);
  return p;
}

TEST(PaperColour, TheRingsMostFrequentColourWhiteWhenOffThePicture) {
  // Box 5..10 x 5..10 in pixels: the ring runs two pixels outside it, columns and rows 3 and 12.
  const PageRect box{5, 20 - 10, 10, 20 - 5};
  RegionPicture p = paper(255);
  EXPECT_EQ(sample_paper_colour(p, box), (Rgba{255, 255, 255, 255}));
  // The inside does not count, however much of it is dark.
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) p.pixels[(y * 20 + x) * 4 + 0] = p.pixels[(y * 20 + x) * 4 + 1] = 0;
  EXPECT_EQ(sample_paper_colour(p, box), (Rgba{255, 255, 255, 255}));
  // The ring has 40 pixels (corners counted twice): 21 grey ones outnumber 19 white ones.
  RegionPicture half = paper(255);
  int greyed = 0;
  for (int y = 0; y < 20 && greyed < 21; ++y)
    for (int x = 0; x < 20 && greyed < 21; ++x) {
      const bool on_ring = ((y == 3 || y == 12) && x >= 3 && x <= 12) || ((x == 3 || x == 12) && y >= 3 && y <= 12);
      if (!on_ring) continue;
      for (int ch = 0; ch < 3; ++ch) half.pixels[(y * 20 + x) * 4 + ch] = 200;
      greyed += (x == 3 || x == 12) && (y == 3 || y == 12) ? 2 : 1;
    }
  EXPECT_EQ(sample_paper_colour(half, box), (Rgba{200, 200, 200, 255}));
  // Off the picture, and with edges that are not numbers: white.
  EXPECT_EQ(sample_paper_colour(p, PageRect{500, 500, 600, 600}), (Rgba{255, 255, 255, 255}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(sample_paper_colour(paper(90), PageRect{nan, nan, inf, inf})[3], 255);
  EXPECT_EQ(sample_paper_colour(paper(90), PageRect{-inf, -inf, inf, inf}), (Rgba{255, 255, 255, 255}));
}

TEST(LineAlignment, ShiftsKeepTheChosenEdgeAndTheEdgeCheckLooksBothWays) {
  // Old 100..200, new 100..140.
  EXPECT_FLOAT_EQ(alignment_shift(Align::Left, 100, 200, 100, 140), 0);
  EXPECT_FLOAT_EQ(alignment_shift(Align::Right, 100, 200, 100, 140), 60);
  EXPECT_FLOAT_EQ(alignment_shift(Align::Center, 100, 200, 100, 140), 30);
  EXPECT_FALSE(shift_is_worth_making(0.01f));
  EXPECT_TRUE(shift_is_worth_making(0.011f));
  EXPECT_TRUE(shift_is_worth_making(-0.011f));
  struct Case {
    float left, right, shift;
    bool past;
  } edges[] = {
      {10, 612, 1.0f, false},    // exactly one point beyond the right edge
      {10, 612, 1.01f, true},
      {-1.0f, 100, 0, false},    // exactly one point left of the page
      {-1.01f, 100, 0, true},
      {4, 100, -5.5f, true},     // moved past the left edge by the shift
      {10, 600, 0.005f, false},  // a shift too small to make still counts here
  };
  for (const auto& e : edges) EXPECT_EQ(runs_past_edge(e.left, e.right, e.shift, 0, 612), e.past) << e.left << " " << e.right;
  // The left edge is measured against the visible box, as the right one is: a crop box from 50.
  EXPECT_TRUE(runs_past_edge(48.9f, 100, 0, 50, 612));
  EXPECT_FALSE(runs_past_edge(49, 100, 0, 50, 612));
}

TEST(LineTexts, TrailingWhiteSpaceGoesLeadingStays) {
  const std::vector<std::string> texts{"  word ", "\u00a0x\u2003", "   ", ""};
  EXPECT_EQ(line_text(texts, 0), "  word");
  EXPECT_EQ(line_text(texts, 1), "\u00a0x");
  EXPECT_EQ(line_text(texts, 2), "");
  EXPECT_EQ(line_text(texts, 9), "");
  EXPECT_TRUE(is_blank_text("\u3000 \t"));
  EXPECT_FALSE(is_blank_text(" a"));
}

class BlockOver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    auto file = testing::write_pdf(temp.path(), "page.pdf",
                                   testing::pdf_with_content("0.9 0.9 0.6 rg 0 0 612 300 re f 0 g "
                                                             "BT /F1 10 Tf 72 100 Td (Total 42) Tj ET"));
    testing::open_test_document(state, "pdf_1", file, temp.path());
    auto rendered = with_document_page(state, "pdf_1", 0);
    ASSERT_TRUE(rendered);
    before = std::move(rendered).value();
  }
  static Block total_block() {
    Block block;
    BlockLine line;
    line.objects = {1};
    line.text = "Total 42";
    line.rect = Rect{72, 97.8f, 113.4f, 107.2f};
    line.baseline = 100;
    line.size = 10;
    block.lines = {line};
    return block;
  }
  // The chooser stands a square in for the new text: 5 points a byte wide, starting at x 80 on
  // the baseline; `fail_at` makes that call fail instead.
  EngineResult<app_core::EditReply> run(Block block, std::vector<std::string> texts, Align align = Align::Left,
                                        size_t fail_at = 99) {
    return set_block_over(state, AttemptRequest{"pdf_1", std::move(block), std::move(texts), align,
                                                ReplaceStrategy::Over, before},
                          [this, fail_at](Document&, FPDF_PAGE page, int index, const std::string& text,
                                          std::optional<float> baseline) -> EngineResult<ChosenFont> {
                            chosen.push_back({index, text, baseline.value_or(-1)});
                            if (chosen.size() == fail_at + 1) return engine_failure("no font here");
                            const float y = baseline.value_or(0), w = 5.0f * text.size();
                            FPDF_PAGEOBJECT path = pdfium().FPDFPageObj_CreateNewPath(80, y);
                            pdfium().FPDFPath_LineTo(path, 80 + w, y);
                            pdfium().FPDFPath_LineTo(path, 80 + w, y + 7);
                            pdfium().FPDFPath_Close(path);
                            pdfium().FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
                            pdfium().FPDFPage_InsertObject(page, path);
                            return ChosenFont{pdfium().FPDFPage_CountObjects(page) - 1, "a font note"};
                          });
  }
  // The left and right edges of the page's last n objects.
  std::vector<std::pair<float, float>> last_edges(size_t n) {
    std::vector<std::pair<float, float>> out;
    auto page = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    const int count = pdfium().FPDFPage_CountObjects(page->get());
    for (int i = count - static_cast<int>(n); i < count; ++i) {
      auto r = page_object_rect(pdfium(), page->get(), i);
      out.emplace_back(std::round(r->left * 100) / 100, std::round(r->right * 100) / 100);
    }
    return out;
  }
  struct Chosen {
    int index;
    std::string text;
    float baseline;
    bool operator==(const Chosen&) const = default;
  };

  EngineState state;
  testing::TempFolder temp;
  RegionPicture before;
  std::vector<Chosen> chosen;
};

TEST_F(BlockOver, ABlankTextCoversTheLineInThePapersColourAndSetsNothing) {
  auto reply = run(total_block(), {"   "});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, kCoverNote);
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_EQ(reply->doc.pages.at(0).version, 1u);
  EXPECT_TRUE(chosen.empty());
  // The words are gone under a cover of the tinted paper; nothing outside the line changed.
  auto after = with_document_page(state, "pdf_1", 0);
  ASSERT_TRUE(after);
  const PageRect box = line_box(total_block().lines[0]);
  size_t changed_outside = 0, dark_inside = 0;
  for (uint64_t r = 0; r < after->height; ++r)
    for (uint64_t c = 0; c < after->width; ++c) {
      const unsigned char* a = &after->pixels[(r * after->width + c) * 4];
      const unsigned char* b = &before.pixels[(r * before.width + c) * 4];
      const float x = c / 1.5f, y = 792 - r / 1.5f;
      const bool inside = x >= box.left && x <= box.right && y >= box.bottom && y <= box.top;
      if (inside && a[1] < 128) ++dark_inside;
      if (!inside && std::abs(a[1] - b[1]) > 40) ++changed_outside;
    }
  EXPECT_EQ(dark_inside, 0u);
  EXPECT_EQ(changed_outside, 0u);
}

TEST_F(BlockOver, LinesAndExtraTextsGoToTheFontChooserOnTheirBaselines) {
  Block block = total_block();
  BlockLine second = block.lines[0];
  second.baseline = 86;
  second.rect.bottom -= 14;
  second.rect.top -= 14;
  second.objects = {1};
  block.lines.push_back(second);
  block.lines.push_back(second);
  block.lines[2].baseline = 72;
  // Three lines (the second blank: only covered), then "d", a blank one that is skipped, "e".
  auto reply = run(block, {"ab ", "", "c", "d", " ", "e"}, Align::Right);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(chosen, (std::vector<Chosen>{{1, "ab", 100}, {1, "c", 72}, {1, "d", 58}, {1, "e", 44}}));
  EXPECT_EQ(reply->note, kCoverNote);  // the font's own note is not passed on here
  // Each line keeps its right edge at 113.4: the last cover, then "c", "d" and "e".
  EXPECT_EQ(last_edges(4), (std::vector<std::pair<float, float>>{
                               {71.2f, 114.2f}, {108.4f, 113.4f}, {108.4f, 113.4f}, {108.4f, 113.4f}}));
}

TEST_F(BlockOver, TheFirstFailureEndsTheAttempt) {
  auto reply = run(total_block(), {"a", "b", "c"}, Align::Left, 1);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "no font here");
  EXPECT_EQ(chosen.size(), 2u);
  EXPECT_EQ(state.documents.at("pdf_1").edits, 0u);
}

TEST_F(BlockOver, TextRunningPastTheEdgeGivesOneNote) {
  Block block = total_block();
  block.lines[0].rect.left = 590;
  block.lines[0].rect.right = 600;
  auto reply = run(block, {"a long line", "another long line"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, std::string(kCoverNote) + " " + kPastTheEdgeNote);
  EXPECT_EQ(last_edges(2), (std::vector<std::pair<float, float>>{{590, 645}, {590, 675}}));
}

TEST_F(BlockOver, StalePagesAndEmptyLinesAreRefused) {
  Block stale = total_block();
  stale.version = 3;
  auto reply = run(stale, {"x"});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "The page changed since that text was picked. Select it again.");
  Block empty = total_block();
  empty.lines[0].objects.clear();
  reply = run(empty, {"x"});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "The picked line is empty.");
  // Extra texts below a last line without objects: refused whatever they hold.
  reply = run(empty, {"", " "});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "The picked line is empty.");
}

}  // namespace
}  // namespace pdf_engine
