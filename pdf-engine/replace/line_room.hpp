#pragma once
// How far a left-aligned line may grow: what moves with its new end (its own words after the
// change, the words that follow it along) must stop a gap short of text that stays where it is
// (the next column, a table's next cell) and of the page's right edge. New words in an installed
// font wider than the page's own are set narrower, within a limit, to keep to that room.

#include <cstddef>
#include <vector>

#include "records/picked_text.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

// Narrower than this the new words are not set: they would no longer read as their font.
inline constexpr float kNarrowestSetting = 0.6f;

inline constexpr const char* kSetNarrowerNote =
    "The new words are set narrower than their font so that the line keeps clear of the text beside it.";

// How many points the line may grow. `moving` are the page objects that move with its end (as
// loaded), `staying` those of the line's own that keep their place (a table's next cell),
// `moving_right` the rightmost point what moves reaches before the change. Never below 0.
float room_to_grow(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                   const std::vector<std::size_t>& moving, const std::vector<std::size_t>& staying,
                   float moving_right, float page_right);

// The horizontal scale that takes `excess` points off a text `width` points wide; none (1) when
// nothing needs taking off or the text would have to be narrower than kNarrowestSetting.
float narrowing_for(float width, float excess);

}  // namespace pdf_engine
