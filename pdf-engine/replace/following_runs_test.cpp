#include "replace/following_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace pdf_engine {
namespace {

// A run of `text` whose box starts at x on a baseline, `width` wide, from 0.2 × size below it
// to 0.7 × size above.
TextRun run(std::string text, std::size_t object, float x, float baseline, float width, float size) {
  return TextRun{.text = std::move(text),
                 .font_key = "F",
                 .object = object,
                 .box = RunBox{x, baseline - 0.2f * size, x + width, baseline + 0.7f * size},
                 .origin_x = x,
                 .baseline = baseline,
                 .size = size};
}

app_core::BlockLine picked(const TextRun& r) {
  app_core::BlockLine line;
  line.objects = {r.object};
  line.text = r.text;
  line.rect = app_core::Rect{r.box.left, r.box.bottom, r.box.right, r.box.top};
  line.baseline = r.baseline;
  line.size = r.size;
  return line;
}

// "... and ^raised or _lowered words." as a browser sets it (11 pt, scripts at 9.16 pt, raised
// 4.4 pt and lowered 2.6 pt off the baseline), a line 20 pt above and one 20 pt below.
std::vector<TextRun> page() {
  return {run("above the line", 0, 150, 120, 100, 11), run("and", 1, 187, 100, 21, 11),
          run("raised", 2, 212, 104.4f, 28, 9.16f), run("or", 3, 244, 100, 12, 11),
          run("lowered", 4, 259, 97.4f, 37, 9.16f),  run("words.", 5, 300, 100, 37, 11),
          run("next line", 6, 40, 80, 60, 11)};
}

TEST(FollowingRuns, AWordIsReadOnTheLineItsNeighboursStandOn) {
  struct Case {
    const char* what;
    std::vector<TextRun> runs;
    std::size_t picked;  // its object
    float baseline;  // of the line it is read on
    std::vector<std::size_t> follow;
  } cases[] = {
      {"a raised word: its line's", page(), 2, 100, {3, 4, 5}},
      {"a lowered word close to its line: its own, which reaches the word after it", page(), 4, 97.4f, {5}},
      {"a word of the line, with the lowered one set on the words after it", page(), 3, 100, {4, 5}},
      {"a raised word ending its line: its own", {run("and", 1, 187, 100, 21, 11), run("raised", 2, 212, 104.4f, 28, 9.16f),
                                                 run("far below", 3, 244, 80, 40, 11)}, 2, 104.4f, {}},
      {"a small word before a larger one on its own baseline: its own",
       {run("small", 1, 100, 100, 20, 8), run("Large", 2, 122, 100, 40, 16)}, 1, 100, {2}},
      {"a small label after a word of its own line, before a heading set lower: its own",
       {run("Label:", 1, 60, 100, 30, 8), run("small", 2, 93, 100, 20, 8), run("Heading", 3, 118, 92, 80, 20)}, 2, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextRun& word = *std::find_if(c.runs.begin(), c.runs.end(), [&](const TextRun& r) { return r.object == c.picked; });
    const app_core::BlockLine line = picked(word);
    EXPECT_FLOAT_EQ(line_footing(c.runs, line, word.box.right).baseline, c.baseline);
    EXPECT_EQ(following_objects(c.runs, line, word.box.right), c.follow);
  }
}

// The band takes in the words a longer raised word moves along, the lowered one's letters with
// the margin of its size; the lines above and below stay out of it, and so does what a glyph
// paints far off its line (a symbol whose box reaches 300 pt up).
TEST(FollowingRuns, TheBandTakesInTheLettersOfTheWordsThatFollow) {
  std::vector<TextRun> runs = page();
  app_core::Block block;
  block.lines = {picked(runs[2])};
  const EditBand own = edit_band_for(block, 1);
  const EditBand grown = band_over_following_runs(own, runs, block, app_core::Align::Left);
  EXPECT_LT(grown.low, runs[4].box.bottom - 0.5f * 9.16f);
  EXPECT_GT(grown.low, runs[6].box.top);
  EXPECT_FLOAT_EQ(grown.high, own.high);
  for (app_core::Align align : {app_core::Align::Right, app_core::Align::Center}) {
    const EditBand kept = band_over_following_runs(own, runs, block, align);
    EXPECT_FLOAT_EQ(kept.low, own.low);
    EXPECT_FLOAT_EQ(kept.high, own.high);
  }
  runs[5].box.top = 400;
  EXPECT_LT(band_over_following_runs(own, runs, block, app_core::Align::Left).high, runs[0].box.bottom);
}

// A Hebrew paragraph's line as a browser sets it, right-aligned: an English phrase at its left
// end (where it ends), the Hebrew at its right, and a word further left than the walk reaches.
// What stands before a picked phrase moves with its left end only when the line reads right to
// left, the edge kept is the right one, and the phrase is no amount.
TEST(FollowingRuns, ALineOfARightToLeftParagraphMovesTheWordsBeforeIt) {
  const std::vector<TextRun> runs = {run("far", 0, 20, 100, 20, 12), run("with", 1, 60, 100, 25, 12),
                                     run("English", 2, 89, 100, 40, 12), run("inside", 3, 133, 100, 32, 12),
                                     run("שלום עולם, זהו משפט בעברית", 4, 170, 100.3f, 130, 12),
                                     run("12.50", 5, 89, 80, 30, 12), run("סך הכול", 6, 125, 80, 40, 12),
                                     run("left to right words", 7, 60, 60, 100, 12)};
  struct Case {
    const char* what;
    std::size_t picked;
    app_core::Align align;
    bool grows_leftward;
    std::vector<std::size_t> before;  // what moves with its left end, nearest first
  } cases[] = {
      {"a phrase in the middle", 2, app_core::Align::Right, true, {1}},  // "far" stands 20 pt off "with"
      {"the Hebrew phrase", 4, app_core::Align::Right, true, {3, 2, 1}},
      {"the same kept at its left edge", 2, app_core::Align::Left, false, {}},
      {"an amount", 5, app_core::Align::Right, false, {}},
      {"a left-to-right line", 7, app_core::Align::Right, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app_core::Block block;
    block.lines = {picked(runs[c.picked])};
    const app_core::BlockLine& line = block.lines[0];
    EXPECT_EQ(grows_leftward(runs, line, c.align), c.grows_leftward);
    if (c.grows_leftward) {
      EXPECT_EQ(preceding_objects(runs, line, runs[c.picked].box.left), c.before);
    }
  }
  // The band takes in what moves: the English words stand 0.3 pt lower than the Hebrew.
  app_core::Block hebrew;
  hebrew.lines = {picked(runs[4])};
  const EditBand own = edit_band_for(hebrew, 1);
  EXPECT_NEAR(band_over_following_runs(own, runs, hebrew, app_core::Align::Right).low, own.low - 0.3f, 1e-4);
  app_core::Block amount;
  amount.lines = {picked(runs[5])};
  EXPECT_FLOAT_EQ(band_over_following_runs(edit_band_for(amount, 1), runs, amount, app_core::Align::Right).low,
                  edit_band_for(amount, 1).low);
}

}  // namespace
}  // namespace pdf_engine
