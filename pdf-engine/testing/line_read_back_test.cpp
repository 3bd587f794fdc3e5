// The harness's reading judge must not call a sound edit wrong: words of a font whose box stands
// above its glyphs' bodies still read on their line, a covered word pdftotext breaks where the
// new words cross it is still left out as covered, and text a reply says runs past the page's
// edge reads as typed up to that edge, on either side (pdftotext reads only the visible box), if
// only new words are cut off there.
#include "testing/line_read_back.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replace/replace_test_pages.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine::testing {
namespace {

app_core::Block one_line(app_core::Rect rect, float baseline, float size) {
  app_core::Block block;
  app_core::BlockLine line;
  line.rect = rect;
  line.baseline = baseline;
  line.size = size;
  block.lines.push_back(line);
  block.rect = rect;
  return block;
}

TEST(LineReadBack, ReadsTheNewWordsOfALineWhoseGlyphsAreSmallerThanTheirFont) {
  // A 20-point line whose glyphs stand 8 points below their baseline to 1.6 above it; the new
  // words, in another font, are read from its descent to its ascent, 4.2 below to 18.1 above.
  const app_core::Block block = one_line({16, 46.9f, 94, 56.6f}, 55, 20);
  ReadPage page{200, 360, {{"b", 20, 50.8f, 26, 73.1f}, {"a", 31, 50.8f, 37, 73.1f}}};
  EXPECT_TRUE(judge_edited_lines(page, block, {"b a"}).reads_typed);
  // The next line up is not read as this one.
  ReadPage above{200, 360, {{"b", 20, 50.8f, 26, 73.1f}, {"a", 31, 50.8f, 37, 73.1f}, {"c", 40, 75.8f, 46, 98.1f}}};
  EXPECT_TRUE(judge_edited_lines(above, block, {"b a"}).reads_typed);
}

TEST(LineReadBack, LeavesOutTheCoveredWordsAndOnlyThem) {
  const app_core::Block block = one_line({35, 740, 380, 750}, 742, 10);
  // The old line read whole; over it (covered), new words in a wider font.
  const ReadPage before{612, 792, {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 35.0f, 742.3f, 175.4f, 752.5f}}};
  struct Case {
    const char* what;
    ReadWord word;
    bool left_out;
  };
  const Case cases[] = {
      {"the old word where it stood", {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 35.0f, 742.3f, 175.4f, 752.5f}, true},
      {"its start, broken off where a new word crosses it", {"ABCDEFGHIJKL", 35.0f, 742.3f, 101.8f, 752.5f}, true},
      {"its end, read apart", {"MNOPQRSTUVWXYZ", 98.1f, 742.3f, 175.4f, 752.5f}, true},
      {"a part of it standing where other letters of it stand", {"MNOPQRSTUVWXYZ", 35.0f, 742.3f, 110.0f, 752.5f}, false},
      {"a part of it a little higher (a new word)", {"ABCDEFGHIJKL", 35.0f, 742.4f, 101.8f, 752.6f}, false},
      {"letters it does not hold", {"ABCX", 35.0f, 742.3f, 57.0f, 752.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadPage after{612, 792, {c.word}};
    EXPECT_EQ(without_covered_words(after, before, block).words.empty(), c.left_out);
  }
  // A 20-point line whose glyphs are far smaller than their font: the old words' boxes stand
  // above the line's own, and beneath a cover they are left out all the same, the next line up not.
  const app_core::Block small_glyphs = one_line({16, 46.9f, 94, 56.6f}, 55, 20);
  const ReadPage letters{200, 360, {{"ä", 20.0f, 45.0f, 21.08f, 69.0f}, {"Ñ", 20.0f, 70.0f, 20.1f, 94.0f}}};
  const Case smaller[] = {
      {"an old word of the line", letters.words[0], true},
      {"an old word of the next line up", letters.words[1], false},
  };
  for (const Case& c : smaller) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(without_covered_words(ReadPage{200, 360, {c.word}}, letters, small_glyphs).words.empty(), c.left_out);
  }
  // Old words set far apart by letter spacing, read as one beneath the new ones.
  const ReadPage spaced{612, 792, {{"e", 55.3f, 742.3f, 58.9f, 752.5f}, {"s", 61.4f, 742.3f, 65.0f, 752.5f}}};
  const Case joined[] = {
      {"two of them read as one", {"es", 55.3f, 742.3f, 65.0f, 752.5f}, true},
      {"the same letters reaching further (a new word)", {"es", 55.3f, 742.3f, 66.0f, 752.5f}, false},
  };
  for (const Case& c : joined) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(without_covered_words(ReadPage{612, 792, {c.word}}, spaced, block).words.empty(), c.left_out);
  }
}

TEST(LineReadBack, TextPastAnEdgeReadsUpToItWhenTheReplySaysSo) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::string content;
    bool noted;
    bool reads;
    std::string typed = "Harbourmaster office hours";
    std::string was = "";  // the line's text before the edit
  } cases[] = {
      {"cut at the left edge, noted", "BT /F1 12 Tf -30 700 Td (Harbourmaster office hours) Tj ET", true, true},
      {"cut at the left edge between words, noted", "BT /F1 12 Tf -90 700 Td (Harbourmaster office hours) Tj ET", true,
       true},
      {"cut at the left edge, not noted", "BT /F1 12 Tf -30 700 Td (Harbourmaster office hours) Tj ET", false, false},
      {"cut at the right edge, noted", "BT /F1 12 Tf 500 700 Td (Harbourmaster office hours) Tj ET", true, true},
      {"a typed word missing inside the page, noted", "BT /F1 12 Tf -30 700 Td (Harbourmaster hours) Tj ET", true, false},
      {"cut at the right edge inside the first typed word, noted",
       "BT /F1 12 Tf 540 700 Td (Harbourmaster office hours) Tj ET", true, true},
      {"the start of the first typed word alone, inside the page, noted", "BT /F1 12 Tf 300 700 Td (Harbourmaste) Tj ET",
       true, false},
      {"the first typed word alone, inside the page, noted", "BT /F1 12 Tf 300 700 Td (Harbourmaster) Tj ET", true,
       false},
      {"the last typed words alone, inside the page, noted", "BT /F1 12 Tf 300 700 Td (office hours) Tj ET", true,
       false},
      {"the line's own words cut off after the new one, noted", "BT /F1 12 Tf 540 700 Td (Harbourmaster office hours) Tj ET",
       true, false, "Harbourmaster office hours", "Pier office hours"},
      {"the line's own words cut off inside, noted", "BT /F1 12 Tf 500 700 Td (Harbourmaster office hours) Tj ET", true,
       false, "Harbourmaster office hours", "Pier office hours"},
      {"a new last word cut off, noted", "BT /F1 12 Tf 540 700 Td (Pier office Harbourmaster) Tj ET", true, true,
       "Pier office Harbourmaster", "Pier office hours"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_core::Block block = one_line({0, 697.4f, 612, 708.6f}, 700, 12);
    block.lines[0].text = c.was;
    const auto file = write_pdf(temp.path(), "line.pdf", pdf_with_content(c.content));
    const LineReading reading = judge_edited_lines(pdftotext_words(file, 0), block, {c.typed}, c.noted);
    EXPECT_EQ(reading.reads_typed && !reading.outside_page, c.reads) << reading.problem;
  }
}

}  // namespace
}  // namespace pdf_engine::testing
