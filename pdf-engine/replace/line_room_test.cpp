// A changed word set wider than the one it replaces (in an installed font that writes what the
// page's font lacks) takes the room its line has: the words after it follow it as far as the
// next text on their way allows, and text that stands apart (a table's next cell, the other
// column) keeps its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "editor/save_document.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/line_room.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/line_read_back.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;

using LineRoom = testing::ProducerPageTest;

// A line of Helvetica at 50, 700 (size 10, ending at 210.6) and text that stays where it is
// beside it: on the same baseline, or on lines half a line off (the other column of a page whose
// columns are not set on one grid).
std::string page_with_text_beside(float beside_x, bool same_baseline) {
  const std::string x = std::to_string(beside_x);
  std::string content = "BT /F1 10 Tf 50 700 Td (one two three combinations four five) Tj ET\n";
  if (same_baseline) content += "BT /F1 10 Tf " + x + " 700 Td (other column text) Tj ET\n";
  else
    content += "BT /F1 10 Tf " + x + " 706 Td (other column text) Tj ET\nBT /F1 10 Tf " + x +
               " 694 Td (and its next line) Tj ET\n";
  return testing::pdf_with_content(content);
}

// The changed word set in an installed font is far wider than the word it replaces; the line
// may grow into the gap before the text beside it, and narrower new letters keep it clear of
// that text. Narrowing that would squeeze the letters too far is not done: the edit is refused.
TEST_F(LineRoom, WiderNewWordsKeepClearOfTheTextBesideTheLine) {
  struct Case {
    const char* name;
    float beside_x;
    bool same_baseline;
    const char* old_word;
    const char* new_word;
    bool accepted;
  } cases[] = {
      {"a column beside, on the same baseline", 230, true, "combinations", "\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436\u2603", true},
      {"a column beside, half a line off", 230, false, "combinations", "\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436\u2603", true},
      {"a column too close to fit", 213, false, "four", "\u03a9\u0436\u2603\u03a9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    const fs::path file = testing::write_pdf(temp.path(), "beside.pdf", page_with_text_beside(c.beside_x, c.same_baseline));
    testing::open_test_document(state, "pdf_1", file, temp.path());
    const testing::ReadPage before = testing::pdftotext_words(file, 0);
    auto block = testing::pick_run_line(state, "pdf_1", [](const TextRun& run) { return run.text.find("one") == 0; });
    ASSERT_TRUE(block);
    ASSERT_EQ(block->lines.size(), 1u);
    ASSERT_LT(block->lines[0].rect.right, c.beside_x) << "the pick keeps the line apart from the text beside it";
    std::string text = block->lines[0].text;
    text.replace(text.find(c.old_word), std::string(c.old_word).size(), c.new_word);
    auto reply = replace(state, "pdf_1", *block, {text}, block->align);
    if (!c.accepted) {
      EXPECT_FALSE(reply) << "accepted";
      continue;
    }
    ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    EXPECT_EQ(reply->note.value_or("").find(kSetNarrowerNote) != std::string::npos, true) << reply->note.value_or("");
    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const testing::ReadPage after = testing::pdftotext_words(saved, 0);
    const testing::LineReading reading = testing::judge_edited_lines(after, *block, {text});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
    // The text beside keeps its place, and the line ends clear of it.
    float line_right = 0;
    for (const testing::ReadWord& w : after.words)
      if (w.left < c.beside_x - 1 && (w.bottom + w.top) / 2 > block->lines[0].rect.bottom &&
          (w.bottom + w.top) / 2 < block->lines[0].rect.top)
        line_right = std::fmax(line_right, w.right);
    for (const testing::ReadWord& w : before.words) {
      if (w.left < c.beside_x - 1) continue;
      const bool kept = std::any_of(after.words.begin(), after.words.end(), [&](const testing::ReadWord& a) {
        return a.text == w.text && std::fabs(a.left - w.left) < 0.01 && std::fabs(a.bottom - w.bottom) < 0.01;
      });
      EXPECT_TRUE(kept) << w.text << " moved";
    }
    EXPECT_LE(line_right, c.beside_x - 2.5f);
  }
}

// groff's footnote number stands raised right after its word, apart from the line the pick reads.
// Words added after that word start after the number; a word rewritten under it takes the number
// along at its new end. Before, the new words were set over the number, or beside it with the
// number read into the line.
TEST_F(LineRoom, AMarkInsideTheLineStaysWithTheWordItFollows) {
  struct Case {
    const char* old_part;
    const char* new_part;
    const char* read;     // as pdftotext reads the line afterwards, the raised numbers as words
    const char* carrier;  // the word the footnote's number stands on
  } cases[] = {
      {"footnotes", "footnotes \u00a9", "Superscripts such as x2 and footnotes 1 \u00a9 end this paragraph.", "footnotes"},
      {"footnote", "footnote \u00a9", "Superscripts such as x2 and footnote \u00a9s 1 end this paragraph.", "\u00a9s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_part);
    open(kProducers / "groff/report-ps2pdf.pdf");
    auto block = testing::pick_run_line(
        state, "pdf_1", [&](const TextRun& run) { return run.text.find("and footnotes") != std::string::npos; });
    ASSERT_TRUE(block);
    ASSERT_EQ(block->lines.size(), 1u);
    std::string text = block->lines[0].text;
    text.replace(text.find(c.old_part), std::string(c.old_part).size(), c.new_part);
    auto reply = replace(state, "pdf_1", *block, {text}, block->align);
    ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const testing::ReadPage after = testing::pdftotext_words(saved, 0);
    const testing::LineReading reading = testing::judge_edited_lines(after, *block, {c.read});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
    // The number stands on its word's end, and what follows a blank after it.
    const auto carrier = std::find_if(after.words.begin(), after.words.end(), [&](const testing::ReadWord& w) {
      return w.text == c.carrier && w.bottom < block->lines[0].rect.top && w.top > block->lines[0].rect.bottom;
    });
    ASSERT_NE(carrier, after.words.end());
    const auto number = std::find_if(after.words.begin(), after.words.end(), [&](const testing::ReadWord& w) {
      return w.text == "1" && w.left >= carrier->right - 0.5f && w.left <= carrier->right + 1.5f;
    });
    EXPECT_NE(number, after.words.end()) << "no footnote number on " << c.carrier;
  }
}

// A table's row read as one line, its cells objects of their own in columns. A wider first cell
// leaves the others in their columns: before, every later cell moved along by the growth, the
// last one past the page's edge.
TEST_F(LineRoom, TheOtherCellsOfATableRowKeepTheirPlace) {
  struct Case {
    const char* name;
    float second_x;  // the first cell, "Hydrogen", ends at 93.4
  } cases[] = {
      {"cells far apart", 300},
      {"the next cell closer than the new word reaches", 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    std::string content;
    for (const auto& [y, element, weight, state_of] : {std::tuple{"700", "Hydrogen", "1.008", "gas"},
                                                        std::tuple{"685", "Helium", "4.0026", "gas"},
                                                        std::tuple{"670", "Lithium", "6.94", "solid"}})
      content += std::string("BT /F1 10 Tf 50 ") + y + " Td (" + element + ") Tj ET\nBT /F1 10 Tf " +
                 std::to_string(c.second_x) + " " + y + " Td (" + weight + ") Tj ET\nBT /F1 10 Tf 590 " + y +
                 " Td (" + state_of + ") Tj ET\n";
    const fs::path file = testing::write_pdf(temp.path(), "row.pdf", testing::pdf_with_content(content));
    testing::open_test_document(state, "pdf_1", file, temp.path());
    const testing::ReadPage before = testing::pdftotext_words(file, 0);
    auto picked = pick(state, "pdf_1", 0, app_core::RectArea{app_core::Rect{40, 697, 608, 708}});
    ASSERT_TRUE(picked && picked->block);
    const app_core::Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.lines[0].objects.size(), 3u) << block.lines[0].text;
    std::string text = block.lines[0].text;
    text.replace(text.find("Hydrogen"), 8, "\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436");
    auto reply = replace(state, "pdf_1", block, {text}, app_core::Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const testing::ReadPage after = testing::pdftotext_words(saved, 0);
    const testing::LineReading reading = testing::judge_edited_lines(after, block, {text});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
    for (const char* cell : {"1.008", "gas"}) {
      auto in_row = [&](const testing::ReadWord& w) { return w.text == cell && w.bottom < 705 && w.top > 695; };
      const auto was = std::find_if(before.words.begin(), before.words.end(), in_row);
      const auto now = std::find_if(after.words.begin(), after.words.end(), in_row);
      ASSERT_NE(was, before.words.end());
      ASSERT_NE(now, after.words.end()) << cell;
      EXPECT_NEAR(now->left, was->left, 0.01) << cell;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
