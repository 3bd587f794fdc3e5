// New words set beside words of a page font, in an installed font where the page's own cannot
// write them: on real pages, they take the face (weight, slant) of the words they stand among,
// the words nobody changed keep their own font, and the note says which font set what.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;
const fs::path kCorpus = FOLVANE_CORPUS_DIR;

class FaceOfNewWords : public testing::ProducerPageTest {
 protected:
  void open_file(const fs::path& file) {
    open(file);
    file_ = file;
  }
  // The line through the first word (from the top) pdftotext reads as `word`, clicked at its middle.
  Block pick_word(const std::string& word) {
    for (const testing::ReadWord& read : testing::pdftotext_words(file_, 0).words) {
      if (read.text != word) continue;
      auto picked = pick(state, "pdf_1", 0,
                         app_core::PointArea{(read.left + read.right) / 2, (read.bottom + read.top) / 2});
      EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
      return picked && picked->block ? *picked->block : Block{};
    }
    ADD_FAILURE() << "no word reads " << word;
    return Block{};
  }
  // The runs on the page's first page within a point of the baseline, with their fonts.
  std::vector<TextRun> runs_on(float baseline) {
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    std::vector<TextRun> on;
    for (TextRun& run : collect_text_runs(pdfium(), loaded->get()))
      if (std::fabs(run.baseline - baseline) < 1 && !run.text.empty()) on.push_back(std::move(run));
    return on;
  }
  // The heading of a made page in Helvetica, picked and replaced by `text`, whose new words hold
  // an Ω: what the runs without it read, each checked to be still in Helvetica.
  std::string words_kept_in_helvetica(const std::string& content, const std::string& name, const std::string& text) {
    open_file(testing::write_pdf(temp.path(), name, testing::pdf_with_content(content)));
    const Block block = pick_word("HCV");
    EXPECT_EQ(block.lines.size(), 1u);
    if (block.lines.size() != 1) return {};
    EXPECT_EQ(block.lines[0].text, "AND HCV SIMPLIFIED SERVICE DELIVERY");
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
    EXPECT_TRUE(reply) << error_text(reply.error());
    if (!reply) return {};
    std::string kept;
    for (const TextRun& run : runs_on(block.lines[0].baseline)) {
      if (run.text.find("\u03a9") != std::string::npos) continue;
      EXPECT_EQ(run.font_key.rfind("Helvetica ", 0), 0u) << run.text << ": " << run.font_key;
      kept += run.text;
    }
    // What pdftotext reads on the line, in order.
    const fs::path saved = temp / (name + "-after.pdf");
    EXPECT_TRUE(save_document(state, "pdf_1", saved));
    const auto reading = testing::judge_edited_lines(testing::pdftotext_words(saved, 0), block, {text});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
    return kept;
  }
  fs::path file_;
};

// pdfTeX's Times in its bold face (NimbusRomNo9L-Medi) and TeX's own bold (CMBX12) say their
// weight only in their names and programs: the block picked is bold, and a character the
// subset lacks is set in a bold installed font, not a regular one.
TEST_F(FaceOfNewWords, NewCharactersInATeXBoldTitleAreBold) {
  struct Case {
    const char* file;
    std::string word, to;
  } cases[] = {
      {"006-pdflatex-outline/pdflatex-outline.pdf", "Contents", "Ørje"},  // CMBX12
      {"006-pdflatex-outline/pdflatex-outline.pdf", "Bar", "Bår"},        // CMBX10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    open_file(kCorpus / c.file);
    const Block block = pick_word(c.word);
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_TRUE(block.font.bold) << block.font.name;
    std::string text = block.lines[0].text;
    ASSERT_NE(text.find(c.word), std::string::npos) << text;
    text.replace(text.find(c.word), c.word.size(), c.to);
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    bool found = false;
    for (const TextRun& run : runs_on(block.lines[0].baseline)) {
      if (run.text.find(c.to) == std::string::npos) continue;
      found = true;
      EXPECT_NE(run.font_key.find("Bold"), std::string::npos) << run.font_key;
    }
    EXPECT_TRUE(found);
  }
}

// A row in LibreOffice's embedded Liberation Sans: the typed Greek and Cyrillic letters are in
// the installed Liberation Sans, only the snowman is not. The note says just that, and the words
// nobody changed stay in the page's own subset, where they were.
TEST_F(FaceOfNewWords, TheNoteNamesOnlyWhatTheInstalledFamilyLacks) {
  open_file(kProducers / "libreoffice/labels.pdf");
  const Block block = pick_word("plates");
  ASSERT_EQ(block.lines.size(), 1u);
  ASSERT_EQ(block.lines[0].text, "Stock of cups and plates counted twice");
  const std::string text = "Stock of cups and \u03a9\u0436\u2603 counted twice";
  auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, "Liberation Sans on this computer has no \u2603, so the new text is set in DejaVu Sans, "
                         "the closest font that has it.");
  for (const TextRun& run : runs_on(block.lines[0].baseline)) {
    if (run.text.find("Stock") != std::string::npos || run.text.find("twice") != std::string::npos) {
      EXPECT_NE(run.font_key.find("+LiberationSans "), std::string::npos) << run.text << ": " << run.font_key;
    }
  }
}

// A condensed bold heading: the word replaced by letters its font lacks goes to an installed
// font, and only that word: the words before and after it keep the heading's narrow face and
// their places.
TEST_F(FaceOfNewWords, TheUnchangedWordsOfACondensedHeadingKeepTheirFont) {
  open_file(kProducers / "libreoffice/labels.pdf");
  const Block block = pick_word("HCV");
  ASSERT_EQ(block.lines.size(), 1u);
  ASSERT_EQ(block.lines[0].text, "AND HCV SIMPLIFIED SERVICE DELIVERY");
  std::vector<TextRun> before = runs_on(block.lines[0].baseline);
  const std::string text = "AND \u03a9\u0416 SIMPLIFIED SERVICE DELIVERY";
  auto reply = replace(state, "pdf_1", block, {text}, Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  std::string kept;
  for (const TextRun& run : runs_on(block.lines[0].baseline)) {
    if (run.text.find("\u03a9") != std::string::npos) {
      EXPECT_NE(run.font_key.find("Bold"), std::string::npos) << run.font_key;
      continue;
    }
    EXPECT_NE(run.font_key.find("+NimbusSansNarrowBold "), std::string::npos) << run.text << ": " << run.font_key;
    kept += run.text;
  }
  EXPECT_NE(kept.find("AND"), std::string::npos) << kept;
  EXPECT_NE(kept.find("SERVICE DELIVERY"), std::string::npos) << kept;
  // What pdftotext reads on the line, in order.
  const fs::path saved = temp / "after.pdf";
  ASSERT_TRUE(save_document(state, "pdf_1", saved));
  const auto reading = testing::judge_edited_lines(testing::pdftotext_words(saved, 0), block, {text});
  EXPECT_FALSE(reading.words_overlap) << reading.problem;
}

// The same with the blanks between the heading's words drawn as moves, not as glyphs: the words
// at both ends are still cut off whole and stay in the page's font.
TEST_F(FaceOfNewWords, WordsApartByMovesKeepTheirFontAroundAReplacedWord) {
  const std::string kept = words_kept_in_helvetica(
      "BT /F1 16 Tf 1 0 0 1 50 700 Tm 80 Tz "
      "[(AND) -280 (HCV) -280 (SIMPLIFIED) -280 (SERVICE) -280 (DELIVERY)] TJ ET",
      "moves.pdf", "AND \u03a9\u0416 SIMPLIFIED SERVICE DELIVERY");
  EXPECT_NE(kept.find("SERVICE"), std::string::npos) << kept;
  EXPECT_NE(kept.find("DELIVERY"), std::string::npos) << kept;
}

// The replaced word drawn by more than one object (a producer breaks its runs at a kerning
// pair): the words before it in the first object and after it in the last keep their font and
// place, and only the new word goes into an installed font.
TEST_F(FaceOfNewWords, WordsAroundAWordSplitAcrossObjectsKeepTheirFont) {
  const char* const kHeadings[] = {
      "BT /F1 16 Tf 1 0 0 1 50 700 Tm 80 Tz (AND HCV SIMPL) Tj (IFIED SERVICE DELIVERY) Tj ET",
      "BT /F1 16 Tf 1 0 0 1 50 700 Tm 80 Tz (AND HCV SIM) Tj (PLIFI) Tj (ED SERVICE DELIVERY) Tj ET",
  };
  int made = 0;
  for (const char* heading : kHeadings) {
    SCOPED_TRACE(heading);
    const std::string kept = words_kept_in_helvetica(heading, "split-" + std::to_string(++made) + ".pdf",
                                                     "AND HCV \u03a9\u2603 SERVICE DELIVERY");
    EXPECT_NE(kept.find("AND HCV"), std::string::npos) << kept;
    EXPECT_NE(kept.find("SERVICE DELIVERY"), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace pdf_engine
