// A line whose old words were covered and its new text set over them is edited as it shows: a
// click or a box on it picks the new words (not the old ones beneath the cover, nor both), the
// new words can be changed again, and the text export writes only what the page shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "export/text_export.hpp"
#include "replace/block_over.hpp"
#include "replace/font_fallback.hpp"
#include "replace/picked_block.hpp"
#include "replace/replace_driver.hpp"
#include "testing/producer_page_test.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

// LibreOffice Writer's page of Lorem ipsum in an embedded subset of DejaVu Sans.
const fs::path kWriterPage = fs::path(FOLVANE_CORPUS_DIR) / "002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf";

class CoveredLine : public testing::ProducerPageTest {
 protected:
  void SetUp() override {
    ProducerPageTest::SetUp();
    if (HasFatalFailure()) return;
    open(kWriterPage);
    auto page = load_document_page(pdfium(), state.documents.at(id).pdf.handle(), 0);
    const PageGeometry g = page_geometry(pdfium(), page->get());
    const std::vector<TextRun> runs = collect_text_runs(pdfium(), page->get());
    ASSERT_FALSE(runs.empty());
    // Near the start of the page's first line, where the new words stand too, in the visible
    // box's coordinates.
    x = runs.front().box.left + 10 - g.left;
    y = (runs.front().box.bottom + runs.front().box.top) / 2 - g.bottom;
    first_line = picked_at(x, y);
    old_text = first_line.lines.at(0).text;
  }
  Block picked_at(float px, float py) {
    auto picked = pick(state, id, 0, app_core::PointArea{px, py});
    EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    return picked && picked->block ? *picked->block : Block{};
  }
  // Covers the first line and sets `text` over it, as the third attempt does.
  void cover_first_line_with(const std::string& text) {
    Block in_page = first_line;
    move_block_to_page(in_page, document_page_geometry(state, id, 0).value());
    auto before = with_document_page(state, id, 0);
    ASSERT_TRUE(before);
    auto reply = set_block_over(state, AttemptRequest{id, in_page, {text}, Align::Left, ReplaceStrategy::Over, *before},
                                installed_font_chooser(state));
    ASSERT_TRUE(reply) << error_text(reply.error());
    ASSERT_EQ(reply->note, kCoverNote);
  }
  std::vector<std::string> exported_first_page() {
    auto pages = read_page_lines(pdfium(), state.documents.at(id), PageRecognizer{});
    EXPECT_TRUE(pages);
    return pages && !pages->empty() ? pages->front() : std::vector<std::string>{};
  }

  const std::string id = "pdf_1";
  float x = 0, y = 0;
  Block first_line;
  std::string old_text;
};

TEST_F(CoveredLine, AClickOrABoxPicksTheNewWordsAndTheyCanBeChangedAgain) {
  const std::string covered = "Lorem ipsum, set over its cover";
  cover_first_line_with(covered);

  Block again = picked_at(x, y);
  ASSERT_EQ(again.lines.size(), 1u);
  EXPECT_EQ(again.lines[0].text, covered);
  auto boxed = pick(state, id, 0, app_core::RectArea{{again.rect.left + 1, again.rect.bottom + 1,
                                                      again.rect.right - 1, again.rect.top - 1}});
  ASSERT_TRUE(boxed && boxed->block);
  ASSERT_EQ(boxed->block->lines.size(), 1u);
  EXPECT_EQ(boxed->block->lines[0].text, covered);

  const std::string retyped = "Lorem ipsum, changed once more";
  auto reply = replace(state, id, again, {retyped}, Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  Block third = picked_at(x, y);
  ASSERT_EQ(third.lines.size(), 1u);
  EXPECT_EQ(third.lines[0].text, retyped);
}

TEST_F(CoveredLine, TheExportWritesOnlyTheWordsThatShow) {
  const std::string covered = "Lorem ipsum, set over its cover";
  const std::vector<std::string> before = exported_first_page();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.front(), old_text);
  cover_first_line_with(covered);
  const std::vector<std::string> after = exported_first_page();
  // The new line once, the old one not at all, and the new line where the old one was read,
  // although it was drawn last.
  EXPECT_EQ(std::count(after.begin(), after.end(), covered), 1);
  EXPECT_EQ(std::count(after.begin(), after.end(), old_text), 0);
  std::vector<std::string> expected = before;
  expected.front() = covered;
  EXPECT_EQ(after, expected);
}

}  // namespace
}  // namespace pdf_engine
