#pragma once
// The runs that follow a left-aligned line along when it gets longer or shorter: the words after
// it on the line it is read on, as far as they stay close and do not start a column, with the
// exponents and indices set on them; and those before a line of a right-to-left paragraph, which
// grows leftward. A word set raised or lowered (a superscript picked alone) is read on the line
// its neighbours stand on, so what follows it is measured from that line.

#include <cstddef>
#include <vector>

#include "records/picked_text.hpp"
#include "replace/edit_band.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

// Where a run starts: the larger of its box's left and its origin (the other when one is NaN).
float run_start(const TextRun& run);

// Whether words of at least two other lines start where the run starts: it begins a column (or
// stands at a tab stop), and text aligned there stays aligned.
bool starts_column(const std::vector<TextRun>& page_runs, const TextRun& run, float size);

// The baseline and size of the line a picked line is read on.
struct LineFooting {
  float baseline = 0;
  float size = 0;
};

// The picked line's own baseline and size, unless the word right after it is larger and the
// picked line stands raised or lowered off that word's baseline (more than 0.3 × its own size,
// at most 0.6 × the word's), and the word right before it, if any, stands on that baseline too:
// then the word's. `old_right` is where the picked line ends.
LineFooting line_footing(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line, float old_right);

// The page objects that follow the line, in the order they are met.
std::vector<std::size_t> following_objects(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                           float old_right);

// A raised or lowered mark set inside a line (a footnote's number, an exponent): its page object
// and the run of the line it follows, as an index into the line's runs sorted by start.
struct LineMark {
  std::size_t object = 0;
  std::size_t follows = 0;
  bool touches = false;  // it stands closer to the end of that run than a blank would
};

// The marks a line holds between its runs: no larger than its letters, off its baseline by more
// than 0.3 × size and at most 0.6 × size, with a run of the line before and after them.
std::vector<LineMark> marks_inside_line(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                        const std::vector<TextRun>& line_runs);

// Whether a line kept at its right edge grows leftward, moving what stands before it: a line of
// a right-to-left paragraph, which grows the way it reads, but not an amount, whose column keeps
// its right edge while the column before it stays where it is.
bool grows_leftward(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line, app_core::Align align);

// The page objects before such a line that move with its left end (`old_left`, where it began),
// nearest first: the runs on its baseline as far as each stands within 1.5 × size of the one
// after it.
std::vector<std::size_t> preceding_objects(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                           float old_left);

// The band grown to take in the runs that may move with the block's lines, each with the margin
// a line of its size gets, so moving them along is part of the edit; never beyond where letters
// of the line they are read on reach, with that margin. The block in page coordinates;
// left-aligned lines move what follows them, lines that grow leftward what stands before them.
EditBand band_over_following_runs(EditBand band, const std::vector<TextRun>& page_runs, const app_core::Block& block,
                                  app_core::Align align);

}  // namespace pdf_engine
