// The harness's reading judge must not call a sound edit wrong: words of a font whose box stands
// above its glyphs' bodies still read on their line, and a covered word pdftotext breaks where
// the new words cross it is still left out as covered.
#include "testing/line_read_back.hpp"

#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace pdf_engine::testing
