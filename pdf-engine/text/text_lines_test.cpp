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

// The same run with where its advances run and its font's space, as the library tells them.
TextRun advancing(TextRun r, float left, float right, float space = 2.78f) {
  r.advance_left = left;
  r.advance_right = right;
  r.space = space;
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
      // With advances known, the pen's gap counts, not the ink's: a digit's side bearings are no
      // blank, a thin space (1/6 em) is one, a kern is not.
      {"one digit an object: side bearings leave an ink gap",
       {advancing(run("2", 0, 0.5f, 100, 4.7f), 0, 5.56f), advancing(run("1", 1, 7.3f, 100, 3), 5.56f, 11.12f)}, "21"},
      {"a thin space between objects",
       {advancing(run("9", 0, 0.5f, 100, 4.7f), 0, 5.56f), advancing(run("480", 1, 7.5f, 100, 15), 7.23f, 23.9f)},
       "9 480"},
      {"a kern of 0.05 em between objects",
       {advancing(run("W", 0, 0, 100, 9), 0, 9.44f), advancing(run("ave", 1, 10, 100, 15), 9.94f, 25)}, "Wave"},
      {"0.12 em is a blank in a font with a narrow space",
       {advancing(run("in", 0, 0, 100, 7), 0, 7.78f), advancing(run("to", 1, 9.2f, 100, 7), 8.98f, 16)}, "in to"},
      {"but not in one whose space is 0.6 em",
       {advancing(run("in", 0, 0, 100, 7), 0, 7.78f, 6), advancing(run("to", 1, 9.2f, 100, 7), 8.98f, 16, 6)},
       "into"},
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

  // A click 1 point outside a 10-point run's left edge still reaches it (the reach is 1.5); 2 points misses.
  std::vector<TextRun> one = {run("word", 0, 100, 100, 20)};
  EXPECT_TRUE(grow_block(one, 99, 103));
  EXPECT_FALSE(grow_block(one, 98, 103));
  // Blank runs are never hit, and nothing hit gives nothing.
  EXPECT_FALSE(grow_block({run("   ", 0, 0, 100, 30)}, 5, 103));
  // Blank runs at the phrase's ends are trimmed.
  auto trimmed = grow_block({run(" ", 0, 0, 100, 5), run("x", 1, 6, 100, 5), run(" ", 2, 12, 100, 5)}, 8, 103);
  EXPECT_EQ(objects(*trimmed), (std::vector<std::size_t>{1}));
}

// cairo embeds the glyphs a simple encoding cannot name (ligatures, letters of other scripts) as
// a second subset of the page's font: a word with a ligature stays whole in the phrase. Another
// font still ends it, and so do right-to-left words of that second subset after left-to-right ones.
TEST(TextLines, GrowBlockTakesASecondSubsetOfTheFontAsTheFont) {
  const std::string simple = "ABCDEF+Serif 13.00 #000000", second = "GHIJKL+Serif 13.00 #000000";
  std::vector<TextRun> runs = {
      run("wa", 0, 0, 100, 15, 13, simple),
      run("\uFB04", 1, 15, 100, 10, 13, second),  // the ffl ligature
      run("es fill five", 2, 25, 100, 60, 13, simple),
      run("\u05E9\u05DC\u05D5\u05DD", 3, 89, 100, 25, 13, second),  // a Hebrew word
  };
  auto phrase = grow_block(runs, 5, 104);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(objects(*phrase), (std::vector<std::size_t>{0, 1, 2}));
  runs[1].font_key = "GHIJKL+Sans 13.00 #000000";
  EXPECT_EQ(objects(*grow_block(runs, 5, 104)), (std::vector<std::size_t>{0}));
  runs[1].font_key = "GHIJKL+Serif 13.00 #ff0000";
  EXPECT_EQ(objects(*grow_block(runs, 5, 104)), (std::vector<std::size_t>{0}));
}

// Five lines of two columns, 12 points apart, size 10: the left column's lines end at 100, the
// right column's start at 110 (a 10-point gutter, under the 15-point reach of a click), one word
// an object; the middle line's left column has a word gap from 58 to 70.
std::vector<TextRun> two_columns(bool right_column = true) {
  std::vector<TextRun> runs;
  std::size_t object = 0;
  for (int line = 0; line < 5; ++line) {
    const float baseline = 700 - 12.0f * static_cast<float>(line);
    runs.push_back(run("left", object++, 0, baseline, 58));
    runs.push_back(run("words", object++, line == 2 ? 70 : 61, baseline, line == 2 ? 30 : 39));
    if (right_column) runs.push_back(run("right", object++, 110, baseline, 90));
  }
  return runs;
}

TEST(TextLines, AClickStaysInItsColumn) {
  const std::vector<TextRun> runs = two_columns();
  auto left = grow_block(runs, 20, 679);  // the middle line, left column
  ASSERT_TRUE(left);
  EXPECT_EQ(left->text, "left words");
  auto right = grow_block(runs, 150, 679);
  ASSERT_TRUE(right);
  EXPECT_EQ(right->text, "right");
  // The same 10-point gap with words running across it above and below is a word gap.
  const std::vector<TextRun> single = two_columns(false);
  auto prose = grow_block(single, 20, 679);
  ASSERT_TRUE(prose);
  EXPECT_EQ(prose->text, "left words");
  EXPECT_EQ(objects(*prose).size(), 2u);
  // A dragged box still takes what it touches, across the gutter.
  EXPECT_EQ(group_runs_into_lines(runs_in_area(runs, RunBox{0, 678, 200, 681}))[0].text, "left words right");
  // Columns whose lines do not stand side by side (paragraph spacing): the right column's
  // baselines lie between the left column's, but for the clicked one.
  std::vector<TextRun> staggered;
  for (int line = 0; line < 5; ++line) {
    const float baseline = 700 - 12.0f * static_cast<float>(line);
    staggered.push_back(run("left", staggered.size(), 0, baseline, 58));
    staggered.push_back(run("words", staggered.size(), 61, baseline, 39));
    staggered.push_back(run("right", staggered.size(), 110, line == 2 ? baseline : baseline - 6, 90));
  }
  for (const auto& [x, text] : {std::pair{20.0f, "left words"}, std::pair{150.0f, "right"}}) {
    auto picked = grow_block(staggered, x, 679);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->text, text);
  }
}

TEST(TextLines, AGutterNeedsLinesThatLeaveItOpen) {
  // Only the clicked line and one other have the gap: a chance line-up of word gaps.
  std::vector<TextRun> runs = {run("one", 0, 0, 700, 50), run("two", 1, 60, 700, 40),
                               run("three", 2, 0, 688, 50), run("four", 3, 60, 688, 40),
                               run("across", 4, 0, 676, 100)};
  auto phrase = grow_block(runs, 20, 691);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->text, "three four");
  // Two lines leave it open, but what they share is only 3 points wide: word gaps, not a gutter.
  runs = {run("one", 0, 0, 700, 50), run("two", 1, 57, 700, 40),     run("three", 2, 0, 688, 50),
          run("four", 3, 60, 688, 40), run("five", 4, 0, 676, 54), run("six", 5, 63, 676, 40)};
  phrase = grow_block(runs, 20, 691);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->text, "three four");
  // The same lines with a gap 10 points wide in each: a gutter.
  runs = {run("one", 0, 0, 700, 50), run("two", 1, 60, 700, 40),     run("three", 2, 0, 688, 50),
          run("four", 3, 60, 688, 40), run("five", 4, 0, 676, 50), run("six", 5, 60, 676, 40)};
  phrase = grow_block(runs, 20, 691);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->text, "three");
  // Short lines on the left only (a list) beside a wide gap: nothing stands right of it, no column.
  runs = {run("one", 0, 0, 700, 50), run("three", 2, 0, 688, 50), run("four", 3, 60, 688, 40),
          run("five", 4, 0, 676, 50)};
  phrase = grow_block(runs, 20, 691);
  ASSERT_TRUE(phrase);
  EXPECT_EQ(phrase->text, "three four");
}

TEST(TextLines, AreasTakeLettersByTheirMiddleAndWordsByTouch) {
  TextRun letter = run("W", 0, 100, 100, 8);  // width 8 <= 12: counted by its centre (104, 102.5)
  EXPECT_FALSE(char_in_area({104.5f, 90, 120, 120}, letter));
  EXPECT_TRUE(char_in_area({103, 90, 120, 120}, letter));
  TextRun sentence = run(std::string(40, 'a'), 1, 0, 100, 200);
  EXPECT_TRUE(char_in_area({199, 99, 300, 101}, sentence));
  EXPECT_FALSE(char_in_area({200, 99, 300, 101}, sentence));  // touching the edge is no overlap
  // A full stop's ink sits on the baseline, below a box dragged through the middle of the digits
  // beside it; its cell (advance across, baseline to 0.7 × size up) has its middle in that box.
  TextRun stop = run(".", 3, 100, 100, 1.5f);
  stop.box.bottom = 100, stop.box.top = 101.5f;
  stop.advance_left = 99.5f, stop.advance_right = 102.7f;
  EXPECT_TRUE(char_in_area({90, 102.5f, 120, 105}, stop));
  EXPECT_FALSE(char_in_area({90, 104, 120, 108}, stop));   // above the cell's middle
  EXPECT_FALSE(char_in_area({101.5f, 99, 120, 105}, stop)); // right of both middles
  TextRun empty = run("", 2, 50, 100, 0);                     // no area: the point above its origin
  EXPECT_TRUE(char_in_area({49, 102, 51, 104}, empty));
  EXPECT_FALSE(char_in_area({49, 99, 51, 101}, empty));
  // A rectangle given the wrong way round takes nothing.
  EXPECT_TRUE(runs_in_area({sentence}, {120, 90, 100, 110}).empty());
}

// A justified line whose ligatures are single glyphs of a second font with a taller box: a
// rectangle whose top edge runs through the line's letters leaves their middles out, but they
// stand between letters it takes, so the line is taken whole between its first and last letter.
TEST(TextLines, AnAreaTakesALinesLettersBetweenThoseItTakes) {
  auto tall = [](std::string text, std::size_t object, float x) {
    TextRun r = run(std::move(text), object, x, 100, 10);
    r.box.top = 100 + 1.1f * 10, r.box.bottom = 100 - 0.4f * 10;  // middle 103.5
    return r;
  };
  const std::vector<TextRun> runs = {
      tall("ﬂ", 0, 0),        run("iers", 1, 10, 100, 16),  run("and", 2, 30, 100, 14),
      tall("ﬁ", 3, 48),    run("nd", 4, 58, 100, 9),     tall("ﬂ", 5, 71),
      run("aws", 6, 81, 100, 14), run("next line", 7, 0, 88, 40),
      run("²", 8, 44.5f, 104, 3),  // on another baseline between taken letters: not the line's
  };
  // The top edge at 103: plain letters' middles (102.5) are in, the ligatures' (103.5) are not;
  // the left edge at 12 leaves the first ligature out by its place across.
  const std::vector<TextLine> lines = group_runs_into_lines(runs_in_area(runs, RunBox{12, 96, 200, 103}));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "iers and ﬁnd ﬂaws");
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
  // Before x 79.4: objects 1 (ends at 50) and 0 (ends at 20), nearest first; 3 ends 0.6 beyond.
  auto before = line_filter_before(runs, {}, 100, 10, 79.4f);
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0]->object, 1u);
  EXPECT_EQ(before[1]->object, 0u);
  EXPECT_TRUE(line_filter_before(runs, {}, 100, 10, 19.4f).empty());  // object 0 ends 0.6 past it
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
