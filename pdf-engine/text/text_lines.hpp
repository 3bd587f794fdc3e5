#pragma once
// Lines and blocks: the layout arithmetic that turns loose text runs into lines a person reads,
// finds the runs a click or a dragged rectangle means, and tells whether a line reads as a
// number. Pure functions over runs: no library calls, no state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/picked_text.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

struct TextLine {
  std::vector<TextRun> runs;  // left to right (run_left_key)
  std::string text;           // the runs' texts with blanks where gaps are, spaces normalised
  RunBox box;                 // union of the runs' boxes of positive area; all 0 when none has one
  float baseline = 0;         // of the first run whose text is not blank
  float size = 0;             // the greatest run size, at least 0
};

// Characters besides digits and white space that a number-like line may hold.
inline constexpr std::u32string_view NUMBER_MARKS = U".,:;-+/%()'€$£¥₹₩₽¢";

// Where a run starts for ordering: its box's left when the box is wider than nothing, else its
// origin. The edges used for gaps follow the same rule.
float run_left_key(const TextRun& run);
float run_left_edge(const TextRun& run);
float run_right_edge(const TextRun& run);

// The lines of the runs, highest first: a run joins the first line whose first run lies within
// 0.3 × the larger size of its baseline.
std::vector<TextLine> group_runs_into_lines(std::vector<TextRun> runs);

// One line of a group of runs; none when every run is blank.
std::optional<TextLine> make_line(std::vector<TextRun> runs);

// Origin steps between neighbouring monospaced one-character runs (only positive ones).
std::vector<float> mono_advances(const std::vector<TextRun>& runs_left_to_right);

// The upper middle value; none for fewer than two values.
std::optional<float> median_value(std::vector<float> values);

// Every stretch of white space as one blank, none at either end.
std::string normalize_spaces(std::string_view text);

// The phrase under a point (page points): the runs on the clicked run's baseline in its font
// (another subset of the same font counts as it) that follow each other with gaps of at most
// 1.5 × its size, never across a column gutter; blank runs join whatever their font. None when
// no run is hit.
std::optional<TextLine> grow_block(const std::vector<TextRun>& runs, float x, float y);

std::vector<TextRun> runs_on_baseline(const std::vector<TextRun>& runs, const TextRun& reference);

// The runs a rectangle (left, bottom, right, top, used as given) takes, in object order, and
// those on a taken run's baseline between two taken ones.
std::vector<TextRun> runs_in_area(const std::vector<TextRun>& runs, const RunBox& area);

// A run without area counts by a point just above its origin, a narrow run (one letter) by the
// centre of its ink or of its cell (its advance across, baseline to 0.7 × size up), a wider run
// as soon as the rectangle overlaps it.
bool char_in_area(const RunBox& area, const TextRun& run);

std::vector<TextRun> runs_with_ids(const std::vector<TextRun>& runs, const std::vector<std::size_t>& ids);

// The runs not in `excluded` on the given baseline (within 0.3 × size) that start at or right of
// x − 0.5, in object order.
std::vector<const TextRun*> line_filter_near(const std::vector<TextRun>& runs,
                                             const std::vector<std::size_t>& excluded, float baseline,
                                             float size, float x);

// The runs not in `excluded` on the given baseline (within 0.3 × size) that end at or left of
// x + 0.5, the nearest (the greatest right edge) first: what stands before a line.
std::vector<const TextRun*> line_filter_before(const std::vector<TextRun>& runs,
                                               const std::vector<std::size_t>& excluded, float baseline,
                                               float size, float x);

// The font key most of the runs' visible characters are set in (a later key wins a tie); none
// when every run is blank. A view into one run's key.
std::optional<std::string_view> dominant_font(const std::vector<TextRun>& runs);

// Digits with white space and number marks only, and at least one digit ("1 234,56 €", "(12.5%)").
bool is_number_like(std::string_view text);

std::vector<app_core::BlockLine> to_block_lines(std::vector<TextLine> lines);

}  // namespace pdf_engine
