// The chosen edge of a replaced line on pages real producers wrote: a number in a right-aligned
// table column keeps the column's right edge, a centred line its middle, and a line of the left
// column of a two-column page moves nothing of the other column.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "replace/new_text_check.hpp"
#include "replace/replace_driver.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;
const fs::path kCorpus = FOLVANE_CORPUS_DIR;

class RealPageAlignment : public testing::ProducerPageTest {
 protected:
  Block pick_in(app_core::Area area, std::uint32_t page = 0) {
    auto picked = pick(state, "pdf_1", page, area);
    EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    return picked && picked->block ? *picked->block : Block{};
  }
  // The line of the first run that reads `text`, picked at its middle or by a box around it alone.
  Block pick_run(const std::string& text, bool alone = false) {
    auto block = testing::pick_run_line(state, "pdf_1", [&](const TextRun& run) { return run.text == text; }, alone);
    EXPECT_TRUE(block) << "no run reads " << text;
    return block.value_or(Block{});
  }
  std::vector<TextRun> runs(std::uint32_t page = 0) {
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), page);
    return collect_text_runs(pdfium(), loaded->get());
  }
  // The left and right of the runs on `baseline` between x from and to.
  std::pair<float, float> extent_on(float baseline, float from, float to, std::uint32_t page = 0) {
    float left = 1e9f, right = -1e9f;
    for (const TextRun& run : runs(page)) {
      if (std::fabs(run.baseline - baseline) > 0.5f || run.box.right < from || run.box.left > to) continue;
      if (!(run.box.right > run.box.left)) continue;
      left = std::fmin(left, run.box.left), right = std::fmax(right, run.box.right);
    }
    return {left, right};
  }
  // Which attempt was accepted.
  ReplaceStrategy replace_watched(const Block& block, const std::string& text, Align align) {
    ReplaceStrategy last = ReplaceStrategy::InPlace;
    const ReplaceAttempt real = default_replace_attempt();
    auto reply = replace(state, "pdf_1", block, {text}, align, [&](EngineState& s, AttemptRequest request) {
      last = request.strategy;
      return real(s, std::move(request));
    });
    EXPECT_TRUE(reply) << error_text(reply.error());
    return last;
  }
};

// groff's tbl (ps2pdf and gropdf) writes a table row as one show, the amount right-aligned in
// its column; Chromium's print writes each cell apart, the amounts right-aligned.
TEST_F(RealPageAlignment, RightKeepsANumberColumnsRightEdge) {
  struct Case {
    fs::path file;
    std::optional<app_core::Rect> around;  // a box around the amount alone, page points
    std::string line;                      // the picked line (its run when there is no box)
    std::string text;                      // its new text
  } cases[] = {
      {kProducers / "groff/report-ps2pdf.pdf", std::nullopt, "Flyers 1,204.00", "Flyers 11,204.00"},
      {kProducers / "groff/report-gropdf.pdf", std::nullopt, "Flyers 1,204.00", "Flyers 11,204.00"},
      // One object per glyph.
      {kProducers / "chromium/article.pdf", app_core::Rect{129, 328, 165, 339}, "12.50", "1,112.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    open(c.file);
    const Block block = c.around ? pick_in(app_core::RectArea{*c.around}) : pick_run(c.line, true);
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.lines[0].text, c.line);
    const float baseline = block.lines[0].baseline, left = block.rect.left - 25, right = block.rect.right + 1;
    const auto [old_left, old_right] = extent_on(baseline, left, right);
    EXPECT_EQ(replace_watched(block, c.text, Align::Right), ReplaceStrategy::InPlace);
    const auto [new_left, new_right] = extent_on(baseline, left, right);
    EXPECT_NEAR(new_right, old_right, 0.01);
    EXPECT_LT(new_left, old_left - 3);  // it grew to the left
  }
}

// groff centres the title block's author line; centring it again keeps its middle.
TEST_F(RealPageAlignment, CenterKeepsACentredLinesMiddle) {
  for (const char* name : {"groff/report-ps2pdf.pdf", "groff/report-gropdf.pdf"}) {
    SCOPED_TRACE(name);
    open(kProducers / name);
    const Block author = pick_run("A. Writer");
    ASSERT_EQ(author.lines.size(), 1u);
    ASSERT_EQ(author.lines[0].text, "A. Writer");
    const float baseline = author.lines[0].baseline;
    const auto [old_left, old_right] = extent_on(baseline, 0, 612);
    EXPECT_NEAR((old_left + old_right) / 2, 288, 1.0);  // centred on groff's 6-inch line, an inch in
    EXPECT_EQ(replace_watched(author, "A. Much Longer Writer", Align::Center), ReplaceStrategy::InPlace);
    const auto [new_left, new_right] = extent_on(baseline, 0, 612);
    EXPECT_NEAR((new_left + new_right) / 2, (old_left + old_right) / 2, 0.01);
    EXPECT_GT(new_right - new_left, old_right - old_left + 30);
  }
}

// pdfTeX's two-column page: lines of the left column made longer move nothing of the right one.
TEST_F(RealPageAlignment, LeftOnATwoColumnPageLeavesTheOtherColumnAlone) {
  open(kCorpus / "026-latex-multicolumn/multicolumn.pdf");
  std::vector<TextRun> right_column;
  for (TextRun& run : runs())
    if (run.box.left > 305) right_column.push_back(std::move(run));
  ASSERT_GT(right_column.size(), 20u);
  for (const char* text : {"Lorem ipsum dolor sit amet, consectetuer adip-",
                           "iscing elit. Ut purus elit, vestibulum ut, placerat"}) {
    SCOPED_TRACE(text);
    const Block line = pick_run(text, true);  // the pick of a point takes both columns' lines
    ASSERT_EQ(line.lines.size(), 1u);
    ASSERT_EQ(line.lines[0].text, text);
    ASSERT_LT(line.rect.right, 301);
    // Longer, the line would print over the other column's words: every attempt is refused.
    const std::string longer = line.lines[0].text + " and many more words";
    auto refused = replace(state, "pdf_1", line, {longer}, Align::Left);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kPrintsOverTextSentence);
    // Shorter, it changes in place and the other column does not follow it.
    const std::string shorter = line.lines[0].text.substr(0, line.lines[0].text.rfind(' '));
    EXPECT_EQ(replace_watched(line, shorter, Align::Left), ReplaceStrategy::InPlace);
    std::vector<TextRun> now;
    for (TextRun& run : runs())
      if (run.box.left > 305) now.push_back(std::move(run));
    ASSERT_EQ(now.size(), right_column.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].text, right_column[i].text);
      EXPECT_EQ(now[i].box, right_column[i].box) << now[i].text;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
