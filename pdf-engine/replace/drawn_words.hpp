#pragma once
// A changed line of a scan whose first or last words stay as they were: only the words between
// are covered and drawn anew, so the kept words keep the scan's own pixels, and the new words
// take the weight of the words they replace.

#include <cstddef>
#include <string>
#include <vector>

#include "replace/drawn_line.hpp"
#include "replace/paper_cover.hpp"

namespace pdf_engine {

// Old words [first, old_end) become new words [first, new_end); the words before `first`, and
// those after the changed ones, are the same on both sides.
struct ChangedWords {
  std::size_t first = 0;
  std::size_t old_end = 0;
  std::size_t new_end = 0;
};
ChangedWords changed_words(const std::vector<std::string>& old_words, const std::vector<std::string>& new_words);

// The installed fonts of the line's weight (the context's) and of the other weight, for words
// that stand apart from the line's weight.
struct LineWeights {
  bool line_bold = false;
  // Best first; empty when no font of the other weight is installed.
  std::vector<InstalledFont> other_fonts;
  // Faces of the line's class, weight and slant drawn with thinner strokes than the usual
  // stand-ins, for lines whose scan is thinner than their matched face draws; may be empty.
  std::vector<InstalledFont> thin_fonts;
};

// Covers the changed words of `line` in `paper` and draws their new words over them, keeping
// the words before and after as the scan shows them; when the new words need more room than
// the changed ones had, the kept words on the side the text grows to are drawn anew with them.
// With `write_kept_words`, the kept words get invisible text where they stand, so that the
// line reads whole (its old invisible words, if any, go with the strategy). False, with nothing added, when the line is to be covered and drawn whole: no word
// is kept, the words are not found apart on the scan, or the new words fit nowhere.
EngineResult<bool> set_changed_words(DrawnLineContext& context, const LineWeights& weights, Document& document,
                                     FPDF_PAGE page, const app_core::BlockLine& line, const std::string& text,
                                     Rgba paper, bool write_kept_words);

}  // namespace pdf_engine
