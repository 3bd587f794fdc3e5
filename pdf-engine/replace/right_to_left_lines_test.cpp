// A longer line of a right-to-left paragraph grows leftward, the way it reads: the pick keeps its
// right edge, and the words before it on the page (those that read after it) move along to the
// left. Left-to-right lines and amounts keep the edges they kept. Judged where the reader looks:
// the saved page read back by pdftotext word by word.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/save_document.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/replace_driver.hpp"
#include "testing/line_read_back.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;
using testing::ReadWord;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;

// The words pdftotext reads on a picked line (their middles inside its box's height), left to right.
std::vector<ReadWord> line_words(const fs::path& file, int page, const app_core::Rect& line) {
  std::vector<ReadWord> row;
  for (const ReadWord& w : testing::pdftotext_words(file, page).words) {
    const float middle = (w.bottom + w.top) / 2;
    if (line.bottom <= middle && middle <= line.top) row.push_back(w);
  }
  std::stable_sort(row.begin(), row.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  return row;
}

std::size_t word_count(const std::string& text) {
  std::size_t count = 0;
  bool in_word = false;
  for (char c : text) {
    const bool blank = c == ' ';
    count += !blank && !in_word;
    in_word = !blank;
  }
  return count;
}

class RightToLeftLines : public testing::ProducerPageTest {
 protected:
  // The line through pdftotext's word `word` on the page: clicked at its middle, or with `alone`
  // taken by a box around that word only (visible-box points).
  Block pick_word(const fs::path& file, int page, const std::string& word, bool alone) {
    for (const ReadWord& w : testing::pdftotext_words(file, page).words) {
      if (w.text != word) continue;
      const float middle = (w.bottom + w.top) / 2;
      const app_core::Area area = alone ? app_core::Area{app_core::RectArea{app_core::Rect{
                                              w.left + 1, middle - 2, w.right - 1, middle + 2}}}
                                        : app_core::Area{app_core::PointArea{(w.left + w.right) / 2, middle}};
      auto picked = pick(state, "pdf_1", static_cast<std::uint32_t>(page), area);
      EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
      return picked && picked->block ? *picked->block : Block{};
    }
    ADD_FAILURE() << "pdftotext reads no word " << word;
    return Block{};
  }
  // The ink's left and right of the page's runs on `baseline` whose middle lies between x from
  // and to, as the document stands now (these pages' visible boxes start at 0, 0).
  std::pair<float, float> ink_between(int page, float baseline, float from, float to) {
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), static_cast<std::uint32_t>(page));
    float left = 1e9f, right = -1e9f;
    for (const TextRun& run : collect_text_runs(pdfium(), loaded->get())) {
      const float middle = (run.box.left + run.box.right) / 2;
      if (std::fabs(run.baseline - baseline) > 0.5f || middle < from || middle > to) continue;
      if (!(run.box.right > run.box.left)) continue;
      left = std::fmin(left, run.box.left), right = std::fmax(right, run.box.right);
    }
    return {left, right};
  }
};

// Chromium prints the page's paragraphs a glyph per show, the Hebrew one right-aligned with an
// English phrase at its left end; cairo/Pango sets the same kind of paragraph with its words in
// shows of their own. The English words inside them are the user's likely edit.
TEST_F(RightToLeftLines, ALongerLineKeepsItsRightEdgeAndMovesTheWordsBeforeIt) {
  struct Case {
    const char* file;
    int page;
    const char* word;  // pdftotext's word to click, or with `alone` to drag a box around
    bool alone;
    const char* picked;  // the line as the pick reads it
    const char* typed;
    Align align;        // the edge the pick keeps
    bool moves_before;  // the words before the line on its page line move with its left end
  } cases[] = {
      // Right to left: words added at the line's left end, words put in before other words.
      {"chromium/article.pdf", 1, ".with", false, ".with English inside", ".with English inside Ωж☃", Align::Right, true},
      {"chromium/article.pdf", 1, "English", true, "English", "English words", Align::Right, true},
      {"cairo-pango/cairo-scripts.pdf", 0, "with", false, "with English \uFB01ne", "with English \uFB01ne Ωж☃", Align::Right, true},
      {"cairo-pango/cairo-scripts.pdf", 0, "fine", true, "\uFB01ne", "fine it", Align::Right, true},  // a ligature
      // As before: a left-to-right line on the same page keeps its left edge and pushes the words
      // after it; an amount keeps its column's right edge and moves nothing of its line.
      {"chromium/article.pdf", 1, "point,", true, "point,", "point, a longer", Align::Left, false},
      {"chromium/article.pdf", 0, "12.50", true, "12.50", "1,112.50", Align::Right, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.typed);
    const fs::path file = kProducers / c.file;
    open(file);
    const Block block = pick_word(file, c.page, c.word, c.alone);
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.lines[0].text, c.picked);
    EXPECT_EQ(block.align, c.align);
    const app_core::Rect line = block.lines[0].rect;
    const auto before = line_words(file, c.page, line);

    ReplaceStrategy taken = ReplaceStrategy::Over;
    const ReplaceAttempt real = default_replace_attempt();
    auto reply = replace(state, "pdf_1", block, {c.typed}, block.align, [&](EngineState& s, AttemptRequest request) {
      taken = request.strategy;
      return real(s, std::move(request));
    });
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(taken, ReplaceStrategy::InPlace);
    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const testing::LineReading reading =
        testing::judge_edited_lines(testing::pdftotext_words(saved, c.page), block, {c.typed});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap && !reading.outside_page) << reading.problem;

    // The line's words before and after the change: those before the picked ones, the picked
    // (typed) ones, those after; the same count on each side.
    const auto after = line_words(saved, c.page, line);
    std::size_t first = 0;
    while (first < before.size() && before[first].right <= line.left + 0.5f) ++first;
    const std::size_t picked_words = word_count(c.picked), typed_words = word_count(c.typed);
    ASSERT_EQ(after.size(), before.size() - picked_words + typed_words);
    const ReadWord& old_first = before[first];
    const ReadWord& old_last = before[first + picked_words - 1];
    const ReadWord& new_first = after[first];
    const ReadWord& new_last = after[first + typed_words - 1];
    // The kept edge, by the ink of the line's objects (as the rewrite keeps it; pdftotext's boxes
    // follow the advances, which the new letters' side bearings change).
    const auto [ink_left, ink_right] = ink_between(c.page, block.lines[0].baseline, new_first.left - 0.5f, new_last.right + 0.5f);
    if (c.align == Align::Right) {
      EXPECT_NEAR(ink_right, line.right, 0.05);
      EXPECT_LT(new_first.left, old_first.left - 5);  // it grew to the left
    } else {
      EXPECT_NEAR(ink_left, line.left, 0.05);
      EXPECT_GT(new_last.right, old_last.right + 5);
    }
    // Words before the line move with its left end, keeping their gaps, or stay; words after it
    // move with its right end when the left edge is kept.
    const float moved_before = c.moves_before ? ink_left - line.left : 0.0f;
    const float moved_after = c.align == Align::Left ? ink_right - line.right : 0.0f;
    for (std::size_t i = 0; i < first; ++i) {
      EXPECT_NEAR(after[i].left, before[i].left + moved_before, 0.05) << before[i].text;
      EXPECT_NEAR(after[i].right, before[i].right + moved_before, 0.05) << before[i].text;
    }
    for (std::size_t i = first + picked_words, j = first + typed_words; i < before.size(); ++i, ++j) {
      EXPECT_NEAR(after[j].left, before[i].left + moved_after, 0.05) << before[i].text;
      EXPECT_NEAR(after[j].right, before[i].right + moved_after, 0.05) << before[i].text;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
