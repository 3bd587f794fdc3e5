// Two columns set close together by a real producer: a click on a line of either column picks
// that column's line only, and retyping it changes nothing in the other column, neither its
// pixels nor the words pdftotext reads there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/save_document.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Block;
using testing::ReadPage;
using testing::ReadWord;

// The words on one side of `gutter` (page space, x), left to right and top to bottom.
std::vector<ReadWord> column_words(const ReadPage& page, float gutter, bool left) {
  std::vector<ReadWord> words;
  for (const ReadWord& w : page.words)
    if (((w.left + w.right) / 2 < gutter) == left) words.push_back(w);
  return words;
}

// The words of the column whose middle lies on the line of `at`, left to right, joined by blanks.
std::string column_line(const ReadPage& page, float gutter, const ReadWord& at) {
  std::vector<ReadWord> row;
  for (const ReadWord& w : column_words(page, gutter, at.left < gutter)) {
    const float middle = (w.bottom + w.top) / 2;
    if (middle > at.bottom && middle < at.top) row.push_back(w);
  }
  std::sort(row.begin(), row.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  std::string text;
  for (const ReadWord& w : row) text += (text.empty() ? "" : " ") + w.text;
  return text;
}

std::string collapsed_blanks(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Pixels that differ between the two pictures within the columns [from, to) of pixels.
int changed_pixels(const testing::Picture& a, const testing::Picture& b, int from, int to) {
  int changed = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = std::max(from, 0); x < std::min(to, a.width); ++x)
      changed += !std::equal(a.at(x, y), a.at(x, y) + 4, b.at(x, y));
  return changed;
}

class ColumnEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    testing::take_logged_warnings();
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(ColumnEdit, AClickAndARetypeStayInTheirColumn) {
  struct Case {
    const char* name;
    const char* file;   // made by the build's producer_pdfs target
    float gutter;       // the middle of the gap between the columns, page space
    const char* word;   // clicked, the first on the page in its column
    bool left;          // the column it stands in
    const char* old_word;
    const char* new_word;
  } cases[] = {
      // A gutter of one em at 10 points, under a click's reach: the columns' lines stand side by side.
      {"groff ms, left column", "groff/narrow-gutter-ps2pdf.pdf", 288, "forty", true, "forty", "fifty"},
      {"groff ms, right column", "groff/narrow-gutter-ps2pdf.pdf", 288, "yearly", false, "yearly", "winter"},
      // Justified columns of a section, a gap of 4 mm at 11 points.
      {"LibreOffice section, left column", "libreoffice/columns.pdf", 297, "Subscriptions", true, "year", "term"},
      {"LibreOffice section, right column", "libreoffice/columns.pdf", 297, "anyone", false, "learn", "sail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    const fs::path copy = temp / (std::string(c.left ? "left-" : "right-") + fs::path(c.file).filename().string());
    fs::copy_file(fs::path(FOLVANE_PRODUCER_PDF_DIR) / c.file, copy, fs::copy_options::overwrite_existing);
    testing::open_test_document(state, "pdf_1", copy, temp.path());
    const ReadPage before = testing::pdftotext_words(copy, 0);
    const auto clicked = std::find_if(before.words.begin(), before.words.end(), [&](const ReadWord& w) {
      return w.text == c.word && (w.left < c.gutter) == c.left;
    });
    ASSERT_NE(clicked, before.words.end()) << c.word << " in its column";
    const std::string line_words = column_line(before, c.gutter, *clicked);
    ASSERT_NE(column_line(before, c.gutter, ReadWord{"", c.left ? c.gutter + 1 : 0, clicked->bottom,
                                                     c.left ? before.width : c.gutter - 1, clicked->top}),
              "")
        << "the other column has a line beside the clicked one";

    // The click gives the column's line: its box within the column, its words pdftotext's there.
    auto picked = pick(state, "pdf_1", 0,
                       app_core::PointArea{(clicked->left + clicked->right) / 2, (clicked->bottom + clicked->top) / 2});
    ASSERT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    const Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_TRUE(c.left ? block.rect.right < c.gutter : block.rect.left > c.gutter)
        << "picked " << block.rect.left << " to " << block.rect.right;
    EXPECT_EQ(collapsed_blanks(block.lines[0].text), line_words);

    // Retyped with one word changed: the other column keeps every pixel and every word.
    const std::string old_text = block.lines[0].text;
    std::string text = old_text;
    text.replace(text.find(c.old_word), std::string(c.old_word).size(), c.new_word);
    const int width = 1190;
    const testing::Picture shown = testing::render_with_library(state.documents.at("pdf_1"), 0, width);
    auto reply = replace(state, "pdf_1", block, {text}, block.align);
    ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    const testing::Picture now = testing::render_with_library(state.documents.at("pdf_1"), 0, width);
    const int gutter_px = static_cast<int>(c.gutter * width / before.width);
    EXPECT_EQ(c.left ? changed_pixels(shown, now, gutter_px, width) : changed_pixels(shown, now, 0, gutter_px), 0)
        << "pixels changed in the other column";
    EXPECT_GT(c.left ? changed_pixels(shown, now, 0, gutter_px) : changed_pixels(shown, now, gutter_px, width), 0)
        << "the edited column shows the new word";

    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const ReadPage after = testing::pdftotext_words(saved, 0);
    const auto other_before = column_words(before, c.gutter, !c.left);
    const auto other_after = column_words(after, c.gutter, !c.left);
    ASSERT_EQ(other_after.size(), other_before.size()) << "the other column's words";
    for (std::size_t i = 0; i < other_before.size(); ++i) {
      EXPECT_EQ(other_after[i].text, other_before[i].text);
      EXPECT_NEAR(other_after[i].left, other_before[i].left, 0.01) << other_before[i].text;
      EXPECT_NEAR(other_after[i].bottom, other_before[i].bottom, 0.01) << other_before[i].text;
      EXPECT_NEAR(other_after[i].right, other_before[i].right, 0.01) << other_before[i].text;
    }
    const testing::LineReading reading = testing::judge_edited_lines(after, block, {text});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
  }
}

}  // namespace
}  // namespace pdf_engine
