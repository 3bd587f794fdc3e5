#include "text/line_direction.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

TextRun run_on(std::string text, float baseline, float size = 12) {
  TextRun r;
  r.text = std::move(text);
  r.baseline = baseline;
  r.size = size;
  return r;
}

// Hebrew letters are R, Arabic letters AL; digits, marks, blanks and punctuation count for neither.
TEST(LineDirection, StrongLettersByBidiClass) {
  struct Case {
    const char* text;
    int left_to_right, right_to_left;
  } cases[] = {
      {"with English", 11, 0},
      {"שלום עולם, זהו", 0, 11},
      {"حَبيبي habibi", 6, 5},        // the fatha is a mark
      {"ﻲﺒﯿﺒ", 0, 4},                 // presentation forms
      {"1,216.50 — (12%)", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StrongLetters count = strong_letters(c.text);
    EXPECT_EQ(count.left_to_right, c.left_to_right);
    EXPECT_EQ(count.right_to_left, c.right_to_left);
  }
}

// The whole page line counts, not a phrase of it: an English phrase inside a Hebrew paragraph's
// line reads right to left; lines above and below count for nothing; a tie reads left to right.
TEST(LineDirection, ThePageLinesLettersDecide) {
  const std::vector<TextRun> page = {
      run_on(".with English inside", 700), run_on("שלום עולם, זהו משפט בעברית", 700.4f),
      run_on("Second point, efficiently affixed", 686), run_on("مرحبا بالعالم هذه جملة عربية.", 672),
      run_on("Total", 650), run_on("סך", 650), run_on("1,216.50", 650),
  };
  EXPECT_TRUE(line_reads_right_to_left(page, 700, 12));
  EXPECT_FALSE(line_reads_right_to_left(page, 686, 12));
  EXPECT_TRUE(line_reads_right_to_left(page, 672, 12));
  EXPECT_FALSE(line_reads_right_to_left(page, 650, 12));  // five letters of "Total" against two
  EXPECT_TRUE(line_reads_right_to_left({run_on("ab", 650), run_on("שלום", 650)}, 650, 12));
  EXPECT_FALSE(line_reads_right_to_left({run_on("abcd", 650), run_on("שלום", 650)}, 650, 12));
  EXPECT_FALSE(line_reads_right_to_left(page, 600, 12));  // no line there
}

}  // namespace
}  // namespace pdf_engine
