#pragma once
// Which runs of a line a new line text leaves as they are: the runs at its start and its end that
// the new text still reads the same, with the same white space around them. Only the runs between
// them are rewritten, so a word in bold, in another size or with letter spacing of its own keeps
// its style when another word of its line changes.

#include <cstddef>
#include <string>
#include <vector>

#include "text/text_runs.hpp"

namespace pdf_engine {

struct KeptRuns {
  std::size_t start = 0;  // runs [0, start) stay
  std::size_t end = 0;    // runs [end, count) stay; start < end whenever there are runs
  std::string text;       // the new text of the runs between, without the blanks next to kept runs
};

// `runs` are the line's runs in reading order (by start); `old_text` is the line as it was read
// (its runs' texts in that order, white space between them). A run is kept when both texts read it
// whole at the same end of the line with the same white space on each side. At least one run is
// always left to rewrite, so the new text has somewhere to go; when the old text does not read as
// the runs in order, none is kept.
KeptRuns kept_runs(const std::vector<TextRun>& runs, const std::string& old_text, const std::string& text);

}  // namespace pdf_engine
