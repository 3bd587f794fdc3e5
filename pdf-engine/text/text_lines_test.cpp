#include "text/text_lines.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pdf_engine {
namespace {

// A run of `text` whose box starts at x on a baseline, `width` wide, ascending 0.7 × size.
TextRun run(std::string text, std::size_t object, float x, float baseline, float width, float size = 10,
            std::string font_key = "F 10.00 #000000", bool mono = false) {
  TextRun r;
  r.text = std::move(text);
  r.object = object;
  r.box = RunBox{x, baseline - 0.2f * size, x + width, baseline + 0.7f * size};
  r.origin_x = x;
  r.baseline = baseline;
  r.size = size;
  r.font_key = std::move(font_key);
  r.mono = mono;
  return r;
}

std::vector<std::string> texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.text);
  return out;
}

std::vector<std::size_t> objects(const TextLine& line) {
  std::vector<std::size_t> out;
  for (const auto& r : line.runs) out.push_back(r.object);
  return out;
}

TEST(TextLines, BlanksBetweenRunsFollowTheGap) {
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    std::string text;
  };
  const Case cases[] = {
      {"2.5 pt gap at size 10 wants a blank", {run("Hello", 0, 0, 100, 30), run("world", 1, 32.5f, 100, 30)}, "Hello world"},
      {"1.5 pt gap does not", {run("Hello", 0, 0, 100, 30), run("world", 1, 31.5f, 100, 30)}, "Helloworld"},
      {"a run ending in white space gets no second blank",
       {run("Hello ", 0, 0, 100, 30), run("world", 1, 80, 100, 30)}, "Hello world"},
      {"a run starting with white space neither", {run("Hello", 0, 0, 100, 30), run(" world", 1, 80, 100, 30)}, "Hello world"},
      {"runs are ordered left to right whatever their object order",
       {run("world", 0, 40, 100, 30), run("Hello", 1, 0, 100, 30)}, "Hello world"},
      {"the running right edge covers an overlapping run",
       {run("wide", 0, 0, 100, 60), run("x", 1, 10, 100, 5), run("y", 2, 61, 100, 5)}, "widexy"},
      {"white space inside is normalised", {run(" a \u00a0\t b ", 0, 0, 100, 30)}, "a b"},
  };
  for (const Case& c : cases) {
    auto lines = group_runs_into_lines(c.runs);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_EQ(lines[0].text, c.text) << c.what;
  }
}

TEST(TextLines, MonospacedCodeUsesTheMedianAdvance) {
  // One character per object, origins 6 points apart, with one 13-point step: blank only there.
  std::vector<TextRun> runs;
  const char* letters[] = {"i", "f", "(", "x", ")", "y"};
  float x = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    runs.push_back(run(letters[i], i, x, 100, 5, 10, "C 10.00 #000000", true));
    x += i == 3 ? 13 : 6;
  }
  EXPECT_EQ(mono_advances(runs), (std::vector<float>{6, 6, 6, 13, 6}));
  EXPECT_EQ(group_runs_into_lines(runs)[0].text, "if(x )y");

  // A single advance gives no median: the gap rule decides (gap 8 > 2 wants a blank).
  std::vector<TextRun> two = {run("a", 0, 0, 100, 5, 10, "C", true), run("b", 1, 13, 100, 5, 10, "C", true)};
  EXPECT_EQ(group_runs_into_lines(two)[0].text, "a b");
}

TEST(TextLines, MedianValue) {
  EXPECT_EQ(median_value({2, 8}), 8.0f);
  EXPECT_EQ(median_value({8, 2, 4}), 4.0f);
  EXPECT_EQ(median_value({5}), std::nullopt);
  EXPECT_EQ(median_value({}), std::nullopt);
}

TEST(TextLines, GroupingByBaseline) {
  // A subscript 3 points below size-12 text joins its line; a 10-point line 12 points lower does not.
  auto lines = group_runs_into_lines({run("H", 0, 0, 100, 8, 12), run("2", 1, 8.5f, 97, 4, 8),
                                      run("O", 2, 13, 100, 8, 12), run("next", 3, 0, 88, 20, 10)});
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"H2O", "next"}));
  EXPECT_EQ(lines[0].baseline, 100);
  EXPECT_EQ(lines[0].size, 12);

  // Within 0.3 × size of both lines' first runs: it joins the line made first (the higher one).
  // "big" (size 20) lies within reach of both "top" and "low"; "low" starts a line of its own.
  auto between = group_runs_into_lines({run("top", 0, 0, 100, 20), run("low", 1, 0, 96, 20), run("big", 2, 50, 95, 20, 20)});
  EXPECT_EQ(texts(between), (std::vector<std::string>{"top big", "low"}));

  // Lines come highest first whatever the input order; a line only of spaces is dropped.
  auto ordered = group_runs_into_lines({run("second", 0, 0, 50, 30), run("  ", 1, 0, 75, 10), run("first", 2, 0, 100, 30)});
  EXPECT_EQ(texts(ordered), (std::vector<std::string>{"first", "second"}));
}

TEST(TextLines, LineBoxAndBaselineSkipEmptyRuns) {
  // The only visible run has no width: the box stays 0, 0, 0, 0.
  TextRun zero = run("x", 0, 50, 100, 0);
  auto line = make_line({zero});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->box, (RunBox{0, 0, 0, 0}));
  // A leading blank run does not set the baseline.
  auto lead = make_line({run(" ", 0, 0, 90, 2), run("a", 1, 10, 100, 5)});
  EXPECT_EQ(lead->baseline, 100);
  EXPECT_EQ(make_line({run(" ", 0, 0, 90, 2)}), std::nullopt);
  // NaN bounds leave the other operand.
  TextRun odd = run("b", 2, 20, 100, 5);
  odd.box.top = std::numeric_limits<float>::quiet_NaN();
  auto mixed = make_line({run("a", 1, 10, 100, 5), odd});
  EXPECT_EQ(mixed->box.top, 107);
}

TEST(TextLines, GrowBlockFindsThePhraseUnderAClick) {
  const std::string bold = "F-Bold 10.00 #000000";
  std::vector<TextRun> runs = {
      run("Total", 0, 0, 100, 25),
      run(" ", 1, 25, 100, 3, 10, "Other 10.00 #000000"),  // a space in another font joins
      run("due", 2, 28, 100, 15),
      run("now", 3, 44, 100, 18, 10, bold),                // another font ends the phrase
      run("far", 4, 200, 100, 15),                         // too far away
      run("below", 5, 0, 80, 25),
  };
  auto phrase = grow_block(runs, 30, 103);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->text, "Total due");
  EXPECT_EQ(objects(*phrase), (std::vector<std::size_t>{0, 1, 2}));

  // 1 point left of a 10-point run's box (within 1.5) hits it; 2 points left does not.
  std::vector<TextRun> one = {run("word", 0, 100, 100, 20)};
  EXPECT_TRUE(grow_block(one, 99, 103));
  EXPECT_FALSE(grow_block(one, 98, 103));
  // Blank runs are never hit, and nothing hit gives nothing.
  EXPECT_FALSE(grow_block({run("   ", 0, 0, 100, 30)}, 5, 103));
  // Blank runs at the phrase's ends are trimmed.
  auto trimmed = grow_block({run(" ", 0, 0, 100, 5), run("x", 1, 6, 100, 5), run(" ", 2, 12, 100, 5)}, 8, 103);
  EXPECT_EQ(objects(*trimmed), (std::vector<std::size_t>{1}));
}

TEST(TextLines, AreasTakeLettersByTheirMiddleAndWordsByTouch) {
  TextRun letter = run("W", 0, 100, 100, 8);  // width 8 <= 12: counted by its centre (104, 102.5)
  EXPECT_FALSE(char_in_area({104.5f, 90, 120, 120}, letter));
  EXPECT_TRUE(char_in_area({103, 90, 120, 120}, letter));
  TextRun sentence = run(std::string(40, 'a'), 1, 0, 100, 200);
  EXPECT_TRUE(char_in_area({199, 99, 300, 101}, sentence));
  EXPECT_FALSE(char_in_area({200, 99, 300, 101}, sentence));  // touching the edge is no overlap
  TextRun empty = run("", 2, 50, 100, 0);                     // no area: the point above its origin
  EXPECT_TRUE(char_in_area({49, 102, 51, 104}, empty));
  EXPECT_FALSE(char_in_area({49, 99, 51, 101}, empty));
  // A rectangle given the wrong way round takes nothing.
  EXPECT_TRUE(runs_in_area({sentence}, {120, 90, 100, 110}).empty());
}

TEST(TextLines, FiltersAndDominantFont) {
  std::vector<TextRun> runs = {run("aaaaa", 0, 0, 100, 20, 10, "A"), run("bb bbb", 1, 30, 100, 20, 10, "B"),
                               run("left", 2, 0, 50, 20), run("right", 3, 60, 101, 20)};
  EXPECT_EQ(dominant_font({runs[0], runs[1]}), "B");  // 5 letters each: the key met later wins; blanks do not count
  EXPECT_EQ(dominant_font({run(" ", 0, 0, 0, 1)}), std::nullopt);
  EXPECT_EQ(runs_with_ids(runs, {3, 0}).size(), 2u);
  EXPECT_EQ(runs_with_ids(runs, {3, 0})[0].object, 0u);
  auto near = line_filter_near(runs, {1}, 100, 10, 0.4f);
  ASSERT_EQ(near.size(), 2u);  // object 0 starts at 0 >= -0.1, object 3 on a baseline within 3
  EXPECT_EQ(near[0]->object, 0u);
  EXPECT_EQ(near[1]->object, 3u);
}

TEST(TextLines, NumberLikeLines) {
  const std::pair<std::string_view, bool> cases[] = {
      {"1 234,56 €", true}, {"(12.5%)", true}, {"1,250.00", true}, {"Total 5", false},
      {"----", false},      {"", false},       {"   ", false},      {" 980.50 ", true},
      {"₹ 12", true},       {"12a", false},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(is_number_like(text), number) << text;
}

TEST(TextLines, BlockLinesKeepObjectsLeftToRight) {
  auto lines = group_runs_into_lines({run("b", 7, 20, 100, 5), run("a", 3, 0, 100, 5)});
  auto blocks = to_block_lines(std::move(lines));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].objects, (std::vector<std::size_t>{3, 7}));
  EXPECT_EQ(blocks[0].text, "a b");
  EXPECT_EQ(blocks[0].rect, (app_core::Rect{0, 98, 25, 107}));
  EXPECT_EQ(blocks[0].baseline, 100);
  EXPECT_EQ(blocks[0].size, 10);
}

}  // namespace
}  // namespace pdf_engine
