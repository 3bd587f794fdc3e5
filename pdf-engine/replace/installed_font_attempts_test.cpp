// The attempts that set text in an installed font, with the real fonts of this computer and a
// real producer's page: the cover with the new line over it, and extra lines below a rewritten
// line. The new words must read back, sit where the line's edge was, be embedded, and leave the
// page outside the edited band as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "replace/block_over.hpp"
#include "replace/edit_band.hpp"
#include "replace/font_fallback.hpp"
#include "replace/picked_block.hpp"
#include "replace/rewrite_in_place.hpp"
#include "replace/replace_test_pages.hpp"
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

class InstalledFontAttempts : public testing::ProducerPageTest {
 protected:
  void SetUp() override {
    ProducerPageTest::SetUp();
    if (HasFatalFailure()) return;
    open(kWriterPage);
    auto rendered = with_document_page(state, "pdf_1", 0);
    ASSERT_TRUE(rendered);
    before = std::move(rendered).value();
    pick_line(true);
  }
  // The first or the last line of the page, picked by its first or last run.
  void pick_line(bool first) {
    auto page = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    const PageGeometry g = page_geometry(pdfium(), page->get());
    const std::vector<TextRun> runs = collect_text_runs(pdfium(), page->get());
    ASSERT_FALSE(runs.empty());
    const TextRun& run = first ? runs.front() : runs.back();
    auto picked = pick(state, "pdf_1", 0,
                       app_core::PointArea{(run.box.left + run.box.right) / 2 - g.left,
                                           (run.box.bottom + run.box.top) / 2 - g.bottom});
    ASSERT_TRUE(picked && picked->block);
    block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    in_page = block;
    move_block_to_page(in_page, document_page_geometry(state, "pdf_1", 0).value());
  }
  // Every word of the text occurs in what pdftotext read.
  static void expect_words_read(const std::string& text, const std::string& read) {
    std::istringstream words(text);
    for (std::string word; words >> word;) EXPECT_NE(read.find(word), std::string::npos) << word << " in\n" << read;
  }
  // The page's own subset, and the installed DejaVu Sans embedded beside it (once for each
  // character set the new lines need).
  static void expect_dejavu_embedded_again(const std::string& fonts) {
    std::istringstream lines(fonts);
    int embedded = 0;
    for (std::string line; std::getline(lines, line);)
      embedded += line.find("DejaVuSans") != std::string::npos && line.find(" yes ") != std::string::npos;
    EXPECT_GE(embedded, 2) << fonts;
  }
  AttemptRequest request(std::vector<std::string> texts, Align align, ReplaceStrategy strategy) {
    // The request holds a reference to the id: it must outlive the request, not be a temporary.
    return AttemptRequest{document_id, in_page, std::move(texts), align, strategy, before};
  }
  std::vector<TextRun> runs_now() {
    auto page = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    return collect_text_runs(pdfium(), page->get());
  }
  const TextRun* run_reading(const std::vector<TextRun>& runs, const std::string& text) {
    for (const TextRun& run : runs)
      if (run.text == text) return &run;
    return nullptr;
  }
  std::uint64_t changed_outside(std::size_t texts) {
    auto after = with_document_page(state, "pdf_1", 0);
    EXPECT_TRUE(after);
    return after ? count_changed_pixels(before, *after, edit_band_for(in_page, texts)) : 1;
  }
  // Saves the document; qpdf must find it sound. Gives pdffonts' and pdftotext's readings.
  std::pair<std::string, std::string> saved_fonts_and_text() {
    const fs::path out = temp / "saved.pdf";
    EXPECT_TRUE(save_document(state, "pdf_1", out));
    EXPECT_EQ(testing::run_command("qpdf --check " + testing::quoted(out) + " >/dev/null").status, 0);
    return {testing::run_command("pdffonts " + testing::quoted(out)).output,
            testing::run_command("pdftotext -f 1 -l 1 " + testing::quoted(out) + " -").output};
  }

  const std::string document_id = "pdf_1";
  RegionPicture before;
  Block block, in_page;
};

TEST_F(InstalledFontAttempts, TheCoverSetsTheNewLineInTheClosestInstalledFontAtTheLinesEdge) {
  const float old_right = in_page.lines[0].rect.right;
  const std::string text = "Lorem ipsum, set over its cover";
  auto reply = set_block_over(state, request({text}, Align::Right, ReplaceStrategy::Over), installed_font_chooser(state));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, kCoverNote);  // DejaVu Sans is installed: no font note
  const std::vector<TextRun> runs = runs_now();
  const TextRun* line = run_reading(runs, text);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(line->font_key.find("DejaVuSans"), std::string::npos) << line->font_key;
  EXPECT_NEAR(line->baseline, in_page.lines[0].baseline, 0.01);
  EXPECT_NEAR(line->box.right, old_right, 0.01);
  EXPECT_EQ(changed_outside(1), 0u);
  // The old words stay beneath the cover, so pdftotext reads both; every new word is among them.
  const auto [fonts, read] = saved_fonts_and_text();
  expect_words_read(text, read);
  expect_dejavu_embedded_again(fonts);
}

TEST_F(InstalledFontAttempts, ExtraLinesGoBelowTheRewrittenLineInAnInstalledFont) {
  pick_line(false);  // the page's last line, with room below it
  const std::string first = block.lines[0].text;
  auto reply = rewrite_line_in_place(
      state, request({first, "A second line of new words", " ", "and a third"}, Align::Left, ReplaceStrategy::InPlace),
      installed_font_chooser(state));
  ASSERT_TRUE(reply) << error_text(reply.error());
  const std::vector<TextRun> runs = runs_now();
  const TextRun* second = run_reading(runs, "A second line of new words");
  const TextRun* third = run_reading(runs, "and a third");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  // One line's spacing (1.2 x its size) apart; the blank text moves nothing.
  const float spacing = 1.2f * in_page.lines[0].size, baseline = in_page.lines[0].baseline;
  EXPECT_NEAR(second->baseline, baseline - spacing, 0.01);
  EXPECT_NEAR(third->baseline, baseline - 2 * spacing, 0.01);
  EXPECT_NE(second->font_key.find("DejaVuSans"), std::string::npos) << second->font_key;
  EXPECT_NEAR(second->origin_x, third->origin_x, 0.01);
  const auto [fonts, read] = saved_fonts_and_text();
  const size_t at_first = read.find(first), at_second = read.find("A second line of new words"),
               at_third = read.find("and a third");
  ASSERT_NE(at_first, std::string::npos) << read;
  ASSERT_NE(at_second, std::string::npos) << read;
  ASSERT_NE(at_third, std::string::npos) << read;
  EXPECT_LT(at_first, at_second);
  EXPECT_LT(at_second, at_third);
  expect_dejavu_embedded_again(fonts);
}

}  // namespace
}  // namespace pdf_engine
