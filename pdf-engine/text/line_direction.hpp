#pragma once
// Which way a page line reads: the paragraph direction its strong letters give it, so that a
// longer line in a right-to-left paragraph can grow leftward, the way it reads.

#include <string_view>
#include <vector>

#include "text/text_runs.hpp"

namespace pdf_engine {

// Strong letters of each direction in a text (Unicode bidi classes: L; R and AL).
struct StrongLetters {
  int left_to_right = 0;
  int right_to_left = 0;
};

StrongLetters strong_letters(std::string_view utf8);

// True when the runs on the baseline (within 0.3 × size, the whole page line, not only a picked
// phrase) hold more right-to-left letters than left-to-right ones. Counted rather than taken from
// the first strong letter: glyph-per-show producers draw in visual order, so the page's first
// letter is not the paragraph's, and a left-to-right paragraph may open with an Arabic word.
bool line_reads_right_to_left(const std::vector<TextRun>& runs, float baseline, float size);

}  // namespace pdf_engine
