#pragma once
// One line of new text set as a new text object over its covered old words, with the chosen
// edge kept where the old line had it.

#include <cmath>
#include <string>

#include "engine/engine_state.hpp"
#include "replace/font_fallback.hpp"
#include "replace/notes.hpp"
#include "records/geometry.hpp"

namespace pdf_engine {

// Shared by every line of one attempt.
struct LineOverContext {
  TextFontChooser choose_font;
  app_core::Align align = app_core::Align::Left;
  float page_left = 0;   // the visible box's left edge, page points
  float page_right = 0;  // and its right edge
  NoteList* notes = nullptr;
};

// Sets `text` in the style of object `first_object` (the line's first text object) on
// `baseline`, then moves it so that its left edge, right edge or middle lands where the old
// line's (old_left, old_right) was. The font's own note is dropped here: the cover's note says
// enough.
EngineResult<void> set_line_over(const LineOverContext& context, Document& document, FPDF_PAGE page,
                                 int first_object, const std::string& text, float old_left,
                                 float old_right, float baseline);

// The horizontal move that keeps the chosen edge (f32 arithmetic, in this order).
float alignment_shift(app_core::Align align, float old_left, float old_right, float new_left, float new_right);

// Moves are made only above a hundredth of a point.
inline bool shift_is_worth_making(float shift) { return std::fabs(shift) > 0.01f; }

// True when text from new_left to new_right, moved by shift, runs more than a point past
// either edge of the visible box.
inline bool runs_past_edge(float new_left, float new_right, float shift, float page_left, float page_right) {
  return new_right + shift > page_right + 1.0f || new_left + shift < page_left - 1.0f;
}

}  // namespace pdf_engine
