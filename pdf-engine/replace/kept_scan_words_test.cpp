// A word changed on a scanned line of mixed weights, through the pick and the replacement
// driver, set both in an installed font and in the page's own letters: every word the user left
// alone keeps the scan's pixels, and the new word has the stroke of the word it replaces (a bold
// word's new word bold, a regular word's regular, whatever weight the line was matched in).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ocr/picture_pick.hpp"
#include "replace/replace_driver.hpp"
#include "testing/kept_words_measure.hpp"
#include "testing/line_read_back.hpp"
#include "testing/ocr_test_pages.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

constexpr float kScale = 4.0f;

// One regular line with a bold word, one bold line with a regular word, one regular line.
fs::path mixed_weight_scan() {
  const fs::path folder = fs::path(FOLVANE_OCR_TEST_CACHE) / "mixed-weights";
  fs::create_directories(folder);
  const fs::path source = folder / "mixed-weights-1.pdf";
  if (!fs::exists(source)) {
    pango_pdf(folder, "mixed-weights-1", "DejaVu Sans 13",
              "Please call the <b>removal</b> company before noon\n"
              "<b>Offices close at</b> seven <b>tonight sharp</b>\n"
              "Bring the signed forms and keys to the front desk",
              "#000000", "#ffffff", true);
  }
  return source;
}

struct Change {
  const char* old_word;
  const char* new_word;      // in letters the page shows in that weight
  const char* other_weight;  // a neighbour of the other weight; none on a line of one weight
  // The new word needs more room than the old one: the words after it are set again with it.
  bool wider = false;
  // The new word's stroke is judged against the middle stroke of the words left alone.
  bool as_neighbours = false;
};
constexpr Change kChanges[] = {
    {"company", "many", "removal"},
    {"removal", "moral", "company"},
    {"seven", "seen", "close"},
    // A little wider: set a little narrower, the words after it stay.
    {"signed", "singled", nullptr},
    {"keys", "passwords", nullptr, true},
};

class KeptScanWords : public EngineTest {
 protected:
  void change_word(const fs::path& source, const fs::path& scan, const Change& change, bool from_page) {
    SCOPED_TRACE(std::string(change.old_word) + " -> " + change.new_word + (from_page ? " in page letters" : " in a font"));
    const ReadPage words = pdftotext_words(source, 0);
    const ReadWord* old_word = nullptr;
    for (const ReadWord& word : words.words) {
      if (word.text == change.old_word) old_word = &word;
    }
    ASSERT_NE(old_word, nullptr);
    const std::vector<ReadWord> line = words_on_band(words, old_word->bottom, old_word->top);
    ASSERT_GE(line.size(), 4u);

    const std::string id = "pdf_" + std::to_string(++count_);
    Document& document = open_test_document(state, id, scan, dir.path / "undo");
    auto picked = pick(state, id, 0,
                       app_core::PointArea{(old_word->left + old_word->right) / 2, (old_word->bottom + old_word->top) / 2},
                       pick_from_picture);
    ASSERT_TRUE(picked) << error_text(picked.error());
    ASSERT_TRUE(picked->block && picked->block->drawn) << picked->why.value_or("");
    app_core::Block block = *picked->block;
    block.drawn->from_page = from_page;
    std::vector<std::string> texts;
    bool replaced = false;
    for (const app_core::BlockLine& block_line : block.lines) {
      std::string text = " " + block_line.text + " ";
      const std::string old_text = std::string(" ") + change.old_word + " ";
      // The word on the line measured, where a paragraph says it more than once.
      const bool measured_line = block_line.baseline >= old_word->bottom - 1 && block_line.baseline <= old_word->top;
      if (const auto at = text.find(old_text); at != std::string::npos && !replaced && measured_line) {
        text.replace(at, old_text.size(), std::string(" ") + change.new_word + " ");
        replaced = true;
      }
      texts.push_back(text.substr(1, text.size() - 2));
    }
    ASSERT_TRUE(replaced) << "the recogniser read the line otherwise";

    std::vector<RegionPicture> before;
    for (const ReadWord& word : line) before.push_back(word_picture(document, word, kScale));
    auto reply = replace(state, id, block, texts, app_core::Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());

    // The page's text reads the line as typed, kept words and all.
    const fs::path saved = dir.path / (id + ".pdf");
    const std::vector<unsigned char> bytes = document_bytes(document);
    std::FILE* out = std::fopen(saved.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    const LineReading reading = judge_edited_lines(pdftotext_words(saved, 0), block, texts);
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;

    std::optional<float> replaced_stroke, new_stroke, other_stroke;
    std::vector<float> kept_strokes;
    bool after_the_change = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const RegionPicture after = word_picture(document, line[i], kScale);
      if (line[i].text == change.old_word) {
        replaced_stroke = ink_stroke(before[i]);
        new_stroke = ink_stroke(after);
        after_the_change = true;
        continue;
      }
      if (const auto kept = ink_stroke(before[i])) kept_strokes.push_back(*kept);
      if (change.other_weight != nullptr && line[i].text == change.other_weight) other_stroke = ink_stroke(before[i]);
      if (change.wider && after_the_change) continue;
      EXPECT_EQ(changed_pixels(before[i], after), 0u) << "the kept word \"" << line[i].text << "\" changed";
    }
    ASSERT_TRUE(replaced_stroke && new_stroke);
    if (change.as_neighbours) {
      ASSERT_FALSE(kept_strokes.empty());
      std::sort(kept_strokes.begin(), kept_strokes.end());
      const float neighbours = kept_strokes[kept_strokes.size() / 2];
      EXPECT_TRUE(same_stroke(*new_stroke, neighbours))
          << "stroke " << *new_stroke << " against the neighbours' " << neighbours;
    }
    if (change.other_weight == nullptr) return;
    ASSERT_TRUE(other_stroke);
    std::printf("%s -> %s (%s): stroke %.2f, replaced %.2f, other weight %.2f\n", change.old_word, change.new_word,
                from_page ? "letters" : "font", *new_stroke, *replaced_stroke, *other_stroke);
    EXPECT_TRUE(same_stroke(*new_stroke, *replaced_stroke))
        << "stroke " << *new_stroke << " against the replaced word's " << *replaced_stroke;
    EXPECT_LT(std::fabs(*new_stroke - *replaced_stroke), std::fabs(*new_stroke - *other_stroke));
  }

  int count_ = 0;
};

TEST_F(KeptScanWords, KeptWordsKeepTheirPixelsAndNewWordsTheWeightOfTheWordsTheyReplace) {
  const fs::path source = mixed_weight_scan();
  const fs::path scan = scanned_pdf(source, 1, 300, fs::path(FOLVANE_OCR_TEST_CACHE));
  for (const bool from_page : {false, true}) {
    for (const Change& change : kChanges) change_word(source, scan, change, from_page);
  }
}

// A scanned TeX page: Computer Modern scans thinner than the usual stand-ins draw, so a new word
// in an installed font is set in a face of TeX's own design, as thin as the words beside it.
constexpr Change kTeXChanges[] = {
    {"invidunt", "tnudivni", nullptr, false, true},
    {"sanctus", "sutcnas", nullptr, false, true},
    {"accusam", "masucca", nullptr, false, true},
};

TEST_F(KeptScanWords, NewWordsOnAScannedTeXPageAreAsThinAsTheirNeighbours) {
  const fs::path source = fs::path(FOLVANE_CORPUS_DIR) / "001-trivial/minimal-document.pdf";
  const fs::path scan = scanned_pdf(source, 1, 300, fs::path(FOLVANE_OCR_TEST_CACHE));
  for (const Change& change : kTeXChanges) change_word(source, scan, change, false);
}

}  // namespace
}  // namespace pdf_engine::testing
