// New text with characters the page's font lacks, on pages real producers wrote: only the changed
// words go into an installed font, and the words at the object's ends stay as written, so a
// table row written as one object keeps its columns and a line of prose keeps its start.
#include "replace/middle_fallback.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "fonts/serif_judgement.hpp"
#include "replace/replace_driver.hpp"
#include "testing/producer_page_test.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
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

TEST(KeptObjectEnds, WholeWordsStayAtEitherEnd) {
  struct Case {
    const char* old_text;
    const char* new_text;
    std::size_t start;  // UTF-16 units of the old text before the middle
    std::optional<std::size_t> end;  // and before its kept end, when one stays
    const char* middle;
  };
  const Case cases[] = {
      {"Flyers 1,204.00", "Łódź 1,204.00", 0, 7, "Łódź"},
      {"Total 12 34 56", "Totał 12 34 56", 0, 6, "Totał"},
      {"Total 12 34 56", "Total 12 3€ 56", 9, 12, "3€"},
      {"about the selected font, how", "about the sełected font, how", 10, 19, "sełected"},
      {"about the selected font", "about the sełected", 10, std::nullopt, "sełected"},  // the end went
      {"Total 12", "Total ☃ 12", 0, 6, "Total ☃"},  // a word put in takes its neighbour along
      {"a 𝒳 b", "a 𝒴 b", 2, 5, "𝒴"},               // two units for a character outside the BMP
  };
  for (const Case& c : cases) {
    const auto ends = kept_object_ends(c.old_text, c.new_text);
    ASSERT_TRUE(ends) << c.new_text;
    EXPECT_EQ(ends->start_units, c.start) << c.new_text;
    EXPECT_EQ(ends->end_kept ? std::optional(ends->end_units) : std::nullopt, c.end) << c.new_text;
    EXPECT_EQ(ends->middle, c.middle) << c.new_text;
  }
  // Words only added after the whole text: all of it stays, whole words or a glyph of one (a
  // page written a glyph per show), and the middle is only the words added.
  for (auto [old_text, new_text] : {std::pair{"Header", "Header Ωж☃"}, {"r", "r Ωж☃"}, {"Total 12", "Total 12 ☃"},
                                    {"office. ", "office. Ωж☃"}}) {
    const auto ends = kept_object_ends(old_text, new_text);
    ASSERT_TRUE(ends) << new_text;
    EXPECT_TRUE(ends->appended) << new_text;
    EXPECT_EQ(ends->start_units, std::string_view(old_text).size()) << new_text;
    EXPECT_FALSE(ends->end_kept) << new_text;
    EXPECT_EQ(ends->middle, new_text == std::string("Total 12 ☃") ? "☃" : "Ωж☃") << new_text;
  }
  EXPECT_FALSE(kept_object_ends("Header", "Headers Ωж☃")) << "the last word changed";
  // Nothing stays: no whole word at either end.
  for (auto [old_text, new_text] : {std::pair{"Flyers", "Łódź"}, {"Total 12", "Totał 13"}, {"Total", "Totał"}})
    EXPECT_FALSE(kept_object_ends(old_text, new_text)) << new_text;
}

using testing::ReadWord;

std::vector<ReadWord> words_read(const fs::path& file) { return testing::pdftotext_words(file, 0).words; }

const ReadWord* find_word(const std::vector<ReadWord>& words, const std::string& text) {
  for (const ReadWord& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// The words on the same line as `anchor`, left to right.
std::vector<ReadWord> line_of(const std::vector<ReadWord>& words, const ReadWord& anchor) {
  std::vector<ReadWord> line;
  for (const ReadWord& w : words)
    if (std::fabs((w.top + w.bottom) / 2 - (anchor.top + anchor.bottom) / 2) < 2) line.push_back(w);
  std::sort(line.begin(), line.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  return line;
}

class MiddleInInstalledFont : public testing::ProducerPageTest {
 protected:
  // The line of the first run whose text holds `text`, picked at the run's middle.
  Block pick_run(const std::string& text) {
    auto block = testing::pick_run_line(
        state, "pdf_1", [&](const TextRun& run) { return run.text.find(text) != std::string::npos; });
    EXPECT_TRUE(block) << "no run reads " << text;
    return block.value_or(Block{});
  }
  // The page's runs now: the font of the run that reads `text`.
  std::string font_of_run(const std::string& text) {
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    for (const TextRun& run : collect_text_runs(pdfium(), loaded->get()))
      if (run.text.find(text) != std::string::npos) return run.font_key;
    return "(no run reads " + text + ")";
  }
  fs::path saved() {
    const fs::path out = temp / "saved.pdf";
    EXPECT_TRUE(save_document(state, "pdf_1", out));
    EXPECT_EQ(testing::run_command("qpdf --check " + testing::quoted(out) + " >/dev/null").status, 0);
    return out;
  }
  // The edited line reads as typed, and no two of its words print over each other.
  static void expect_read_as_typed(const fs::path& file, const Block& block, const std::string& text) {
    const testing::LineReading reading = testing::judge_edited_lines(testing::pdftotext_words(file, 0), block, {text});
    EXPECT_TRUE(reading.reads_typed) << reading.problem;
    EXPECT_FALSE(reading.words_overlap) << reading.problem;
  }
};

// groff's table as gropdf writes it (a row is one TJ, the columns made by gaps, Times-Roman not
// embedded) and through Ghostscript (one show, the column made by word spacing, an embedded
// subset): a label with letters the font lacks goes into an installed serif font, and every
// amount stays where it was, in the page's font.
TEST_F(MiddleInInstalledFont, ATableRowWrittenAsOneObjectKeepsItsColumns) {
  for (const char* file : {"groff/report-gropdf.pdf", "groff/report-ps2pdf.pdf"}) {
    SCOPED_TRACE(file);
    open(kProducers / file);
    const std::vector<ReadWord> before = words_read(kProducers / file);
    const Block block = pick_run("1,204.00");
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].text, "Flyers 1,204.00");
    auto reply = replace(state, "pdf_1", block, {"Łódź 1,204.00"}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(testing::take_logged_warnings(), "");  // accepted in place, nothing spoilt
    EXPECT_EQ(serif_from_name(font_of_run("Łódź")), SerifLook::Serif) << font_of_run("Łódź");
    EXPECT_EQ(font_of_run("1,204.00"), font_of_run("1,216.50"));

    const fs::path out = saved();
    expect_read_as_typed(out, block, "Łódź 1,204.00");
    const std::vector<ReadWord> after = words_read(out);
    for (const char* amount : {"12.50", "1,204.00", "1,216.50"}) {
      const ReadWord *old_word = find_word(before, amount), *new_word = find_word(after, amount);
      ASSERT_TRUE(old_word && new_word) << amount;
      EXPECT_NEAR(new_word->left, old_word->left, 0.05) << amount;
      EXPECT_NEAR(new_word->right, old_word->right, 0.05) << amount;
      EXPECT_NEAR(new_word->bottom, old_word->bottom, 0.05) << amount;
    }
    const ReadWord* label = find_word(after, "Łódź");
    ASSERT_NE(label, nullptr);
    const std::vector<ReadWord> old_row = line_of(before, *find_word(before, "1,204.00"));
    ASSERT_EQ(old_row.size(), 2u);
    EXPECT_NEAR(label->left, old_row[0].left, 0.5);
    const std::vector<ReadWord> row = line_of(after, *label);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].text, "Łódź");
  }
}

// pdfTeX writes a whole line of prose as one TJ in an embedded Computer Modern subset: a word
// with a letter the subset lacks is set in a serif installed font, the words before it stay in
// Computer Modern where they were, and the words after it follow it at their old distance.
TEST_F(MiddleInInstalledFont, AWordOfAProseLineLeavesTheRestOfItsObjectAsWritten) {
  const fs::path file = kCorpus / "004-pdflatex-4-pages/pdflatex-4-pages.pdf";
  open(file);
  const std::vector<ReadWord> before = words_read(file);
  const Block block = pick_run("about the selected font");
  ASSERT_EQ(block.lines.size(), 1u);
  const std::string old_line = block.lines[0].text;
  const std::string new_line = std::regex_replace(old_line, std::regex("selected"), "sełected");
  ASSERT_NE(new_line, old_line);
  auto reply = replace(state, "pdf_1", block, {new_line}, Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(testing::take_logged_warnings(), "");
  EXPECT_NE(reply->note.value_or("").find("Serif"), std::string::npos) << reply->note.value_or("");
  EXPECT_NE(font_of_run("about the").find("CMR10"), std::string::npos);
  EXPECT_EQ(serif_from_name(font_of_run("sełected")), SerifLook::Serif) << font_of_run("sełected");

  const fs::path out = saved();
  expect_read_as_typed(out, block, new_line);
  const std::vector<ReadWord> after = words_read(out);
  const ReadWord *old_about = find_word(before, "about"), *new_about = find_word(after, "about");
  const ReadWord* word = find_word(after, "sełected");
  ASSERT_TRUE(old_about && new_about && word);
  EXPECT_NEAR(new_about->left, old_about->left, 0.05);
  const std::vector<ReadWord> old_row = line_of(before, *old_about), row = line_of(after, *word);
  ASSERT_EQ(row.size(), old_row.size());
  for (std::size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i].text, old_row[i].text == "selected" ? "sełected" : old_row[i].text);
  // The word after follows at the distance it had.
  const ReadWord *old_selected = find_word(before, "selected"), *old_font = find_word(before, "font,");
  const ReadWord* new_font = find_word(after, "font,");
  ASSERT_TRUE(old_selected && old_font && new_font);
  EXPECT_NEAR(new_font->left - word->right, old_font->left - old_selected->right, 0.6);
}

// Words with letters the font lacks added after a line: every old word stays where it was, in
// the page's font, and only the added words are set in an installed font after them. Chromium
// and PDFKit write a glyph per show (before, the last glyph went into the installed font with
// the added words and the last word read apart); LibreOffice a line per show (before, the whole
// line went into the installed font).
TEST_F(MiddleInInstalledFont, WordsAddedAfterALineLeaveItsWordsAsWritten) {
  struct Case {
    fs::path file;
    std::string word;  // a word of the line, clicked
  } cases[] = {
      {kProducers / "chromium/header.pdf", "Northern"},
      {kCorpus / "022-pdfkit/pdfkit.pdf", "Header"},
      {kProducers / "libreoffice/memo.pdf", "memo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    open(c.file);
    const std::vector<ReadWord> before = words_read(c.file);
    const ReadWord* clicked = find_word(before, c.word);
    ASSERT_NE(clicked, nullptr);
    auto picked = pick(state, "pdf_1", 0,
                       app_core::PointArea{(clicked->left + clicked->right) / 2, (clicked->bottom + clicked->top) / 2});
    ASSERT_TRUE(picked && picked->block);
    const Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    const std::string text = block.lines[0].text + " Ωж☃";
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(testing::take_logged_warnings(), "");

    const fs::path out = saved();
    expect_read_as_typed(out, block, text);
    const std::vector<ReadWord> old_row = line_of(before, *clicked), after = words_read(out);
    for (const ReadWord& old_word : old_row) {
      const ReadWord* now = find_word(after, old_word.text);
      if (now == nullptr) {
        ADD_FAILURE() << old_word.text << " is not read whole";
        continue;
      }
      EXPECT_NEAR(now->left, old_word.left, 0.05) << old_word.text;
      EXPECT_NEAR(now->right, old_word.right, 0.05) << old_word.text;
    }
    const ReadWord* added = find_word(after, "Ωж☃");
    EXPECT_TRUE(added && added->left > old_row.back().right &&
                added->left < old_row.back().right + 0.6f * (clicked->top - clicked->bottom))
        << "the added words start a blank after the line";
  }
}

// A heading drawn filled and stroked (2 Tr) under a scaling cm, its line width set for that cm: the
// word set in an installed font strokes as thin a line, in the same colour, as the words kept.
// Before, the new object's stroke was one unit of its own 40-point space: black blocks.
TEST_F(MiddleInInstalledFont, AWordFilledAndStrokedKeepsItsStrokeInTheInstalledFont) {
  struct Case {
    const char* name;
    const char* stroke;  // RG operands
    bool red_edges;
  } cases[] = {{"black stroke", "0 0 0", false}, {"red stroke", "1 0 0", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = std::string("4.08 w 0 0 0 rg ") + c.stroke +
                                " RG 2 Tr\nq 0.24 0 0 0.24 60 600 cm BT /F1 1 Tf 170 0 0 170 0 0 Tm "
                                "(Dragon Dispatch) Tj ET Q\n";
    const fs::path file = testing::write_pdf(temp.path(), "stroked.pdf", testing::pdf_with_content(content));
    open(file);
    const Block block = pick_run("Dragon");
    ASSERT_EQ(block.lines.size(), 1u);
    const std::string text = "Dragon \u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436";
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error()) << "\n" << testing::take_logged_warnings();
    const fs::path out = saved();
    expect_read_as_typed(out, block, text);
    const std::vector<ReadWord> after = words_read(out);
    const ReadWord* kept = find_word(after, "Dragon");
    const ReadWord* word = find_word(after, "\u03a9\u0436\u2603\u03a9\u0436\u2603\u03a9\u0436");
    ASSERT_TRUE(kept && word);
    const testing::Picture picture = testing::render_with_poppler(out, 1);
    struct Ink {
      double share = 0;
      int red = 0;
    };
    auto ink_in = [&](const ReadWord& w) {
      Ink ink;
      int inked = 0, all = 0;
      // pdftotext's boxes stand on the page from its foot; the picture's rows run down from its top.
      for (int y = picture.height - static_cast<int>(w.top); y < picture.height - static_cast<int>(w.bottom); ++y)
        for (int x = static_cast<int>(w.left); x < static_cast<int>(w.right); ++x) {
          if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) continue;
          const uint8_t* p = picture.at(x, y);
          ++all;
          inked += p[0] < 128 || p[1] < 128 || p[2] < 128;
          ink.red += p[0] > 160 && p[1] < 90 && p[2] < 90;
        }
      ink.share = all > 0 ? static_cast<double>(inked) / all : 0;
      return ink;
    };
    const Ink old_ink = ink_in(*kept), new_ink = ink_in(*word);
    EXPECT_GT(old_ink.share, 0.05);
    EXPECT_LT(new_ink.share, 0.6) << "letters, not blocks (the kept word inks " << old_ink.share << ")";
    EXPECT_GT(new_ink.share, 0.05);
    EXPECT_EQ(new_ink.red > 20, c.red_edges) << new_ink.red << " red pixels (the kept word has " << old_ink.red << ")";
  }
}

}  // namespace
}  // namespace pdf_engine
