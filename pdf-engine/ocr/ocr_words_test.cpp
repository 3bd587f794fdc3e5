/*
 * Pins down the edges of the word lookups with small hand-made boxes: centres exactly on a border,
 * gaps exactly at the limit, clicks just inside and just outside the tolerance, and ties. Most
 * tests run a table of cases and compare only the words' texts, so a failure shows which words
 * were grouped wrongly. Changing a comparison or a factor in the lookups should break a case here.
 */
#include "ocr/ocr_words.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace pdf_engine {
namespace {

OcrWord word(const char* text, float left, float top, float right, float bottom) {
  return {text, left, top, right, bottom};
}

std::vector<std::string> texts(const OcrLine& line) {
  std::vector<std::string> out;
  for (const auto& w : line) out.push_back(w.text);
  return out;
}

// Both lines are given out of order, so the expected texts also check the sorting by left edge.
TEST(OcrWordsInRect, CentresInsideWithExclusiveFarEdges) {
  // Centres: a (10, 10), b (30, 10), c (50, 10), d (10, 40), e (30, 40).
  const std::vector<OcrLine> lines = {
      {word("c", 45, 5, 55, 15), word("a", 5, 5, 15, 15), word("b", 25, 5, 35, 15)},
      {word("e", 25, 35, 35, 45), word("d", 5, 35, 15, 45)},
  };
  struct Case {
    PixelRect rect;
    std::vector<std::vector<std::string>> expected;
  };
  // In the third case a and d at x 10 fall before x0, while b and e sit on x1 at 30; both lines
  // end up empty, and the result must hold no lines rather than two empty ones.
  const std::vector<Case> cases = {
      {{0, 0, 100, 100}, {{"a", "b", "c"}, {"d", "e"}}},
      {{10, 10, 50, 41}, {{"a", "b"}, {"d", "e"}}},  // on x0 or y0 in, on x1 out
      {{11, 0, 30, 100}, {}},
      {{0, 11, 100, 40}, {}},                        // on y1 out
      {{30, 0, 31, 100}, {{"b"}, {"e"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> got;
    for (const auto& line : ocr_words_in_rect(lines, c.rect)) got.push_back(texts(line));
    EXPECT_EQ(got, c.expected) << c.rect.x0 << "," << c.rect.y0 << "," << c.rect.x1 << "," << c.rect.y1;
  }
  // Lines come out by the top of their first word.
  const std::vector<OcrLine> upside = {{word("low", 0, 50, 10, 60)}, {word("high", 0, 0, 10, 10)}};
  const auto sorted = ocr_words_in_rect(upside, {0, 0, 100, 100});
  // Stops the test here on a wrong count, since the next line indexes into the result.
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0][0].text, "high");
}

TEST(MergeRows, SplitsAtGapsWiderThanMedianHeight) {
  struct Case {
    const char* name;
    OcrLine words;
    std::vector<std::vector<std::string>> runs;
  };
  // For the zero heights the limit is 1.2: the gap of 1 joins and the gap of 3 splits. For the
  // upper median, heights 10, 20 and 30 give 20 and a limit of 24, so the gap of 23 joins and 25
  // splits; using the smallest height would split both, the largest would join both.
  const std::vector<Case> cases = {
      {"gap 25 > 12", {word("a", 0, 0, 20, 10), word("b", 45, 0, 60, 10)}, {{"a"}, {"b"}}},
      {"gap exactly 12", {word("a", 0, 0, 20, 10), word("b", 32, 0, 60, 10)}, {{"a", "b"}}},
      {"unsorted input, overlap joins", {word("b", 15, 0, 30, 10), word("a", 0, 0, 20, 10)}, {{"a", "b"}}},
      {"zero heights count as 1", {word("a", 0, 5, 10, 5), word("b", 11, 5, 20, 4), word("c", 23, 5, 30, 5)},
       {{"a", "b"}, {"c"}}},
      {"upper median of heights", {word("a", 0, 0, 10, 10), word("b", 33, 0, 40, 20), word("c", 65, 0, 80, 30)},
       {{"a", "b"}, {"c"}}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<std::string>> got;
    for (const auto& run : merge_rows(c.words)) got.push_back(texts(run));
    EXPECT_EQ(got, c.runs) << c.name;
  }
}

// The gap of 5 after "total" is within the limit of 12 and the gap of 130 after "due" is not, so a
// hit on either of the first two words returns both.
TEST(HitTestChar, NearestWordsRun) {
  // One line: "total due" then, after a wide gap, "1,250.00"; a second line below.
  const std::vector<OcrLine> lines = {
      {word("total", 0, 0, 40, 10), word("due", 45, 0, 70, 10), word("1,250.00", 200, 0, 260, 10)},
      {word("next", 0, 30, 30, 40)},
  };
  struct Case {
    float x, y;
    std::optional<std::vector<std::string>> run;
  };
  // At x 80 the distance to "due" is 10, equal to its height, and still counts; at 81 it is 11.
  // The line below cannot catch that click, as it accepts y only from 27.
  const std::vector<Case> cases = {
      {50, 5, {{"total", "due"}}},
      {230, 5, {{"1,250.00"}}},
      {10, -3, {{"total", "due"}}},       // 0.3 h above the top still hits
      {10, -3.1f, std::nullopt},          // a little more does not
      {80, 5, {{"total", "due"}}},        // 10 right of "due": within one height
      {81, 5, std::nullopt},              // farther than one height from any word
      {10, 35, {{"next"}}},
  };
  for (const auto& c : cases) {
    const auto got = hit_test_char(lines, c.x, c.y);
    if (!c.run) {
      EXPECT_FALSE(got) << c.x << "," << c.y;
    } else {
      ASSERT_TRUE(got) << c.x << "," << c.y;
      EXPECT_EQ(texts(*got), *c.run) << c.x << "," << c.y;
    }
  }
  // Equal scores: the earlier line wins.
  const std::vector<OcrLine> twins = {{word("first", 0, 0, 10, 10)}, {word("second", 20, 0, 30, 10)}};
  EXPECT_EQ(texts(*hit_test_char(twins, 15, 5)), std::vector<std::string>{"first"});
}

// Covers no words, one word and several, so a stray space at either end would show.
TEST(CollectOcrBoxes, JoinsWithOneSpace) {
  EXPECT_EQ(collect_ocr_boxes({}), "");
  EXPECT_EQ(collect_ocr_boxes({word("a", 0, 0, 1, 1)}), "a");
  EXPECT_EQ(collect_ocr_boxes({word("a", 0, 0, 1, 1), word("b", 0, 0, 1, 1), word("c", 0, 0, 1, 1)}), "a b c");
}

}  // namespace
}  // namespace pdf_engine
