/*
 * Classes each code point by its Unicode bidi direction, then adds up the counts of the runs near
 * a baseline and compares the two totals.
 */
#include "text/line_direction.hpp"

#include <unicode/uchar.h>

#include <cmath>

#include "fonts/unicode_text.hpp"

namespace pdf_engine {

StrongLetters strong_letters(std::string_view utf8) {
  StrongLetters count;
  for (char32_t c : utf8_code_points(utf8)) {
    switch (u_charDirection(static_cast<UChar32>(c))) {
      case U_LEFT_TO_RIGHT:
        ++count.left_to_right;
        break;
      case U_RIGHT_TO_LEFT:
      case U_RIGHT_TO_LEFT_ARABIC:
        ++count.right_to_left;
        break;
      default:
        break;
    }
  }
  return count;
}

bool line_reads_right_to_left(const std::vector<TextRun>& runs, float baseline, float size) {
  StrongLetters line;
  for (const TextRun& run : runs) {
    // At size 12 the reach is 3.6 points; the negated comparison also skips a run whose baseline
    // is NaN.
    if (!(std::fabs(run.baseline - baseline) <= 0.3f * std::fabs(size))) continue;
    const StrongLetters in_run = strong_letters(run.text);
    line.left_to_right += in_run.left_to_right;
    line.right_to_left += in_run.right_to_left;
  }
  // Strict, so a line without letters (0 against 0) gives false.
  return line.right_to_left > line.left_to_right;
}

}  // namespace pdf_engine
