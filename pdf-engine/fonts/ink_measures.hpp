#pragma once
// Measures of a line's ink that judge a face where comparing shapes alone cannot: how thick its
// strokes are, and whether its letters stand on an even pitch.

#include <optional>
#include <vector>

#include "raster/ink_analysis.hpp"

namespace pdf_engine {

// The typical thickness of the ink's upright strokes in pixels: the mean length of the middle
// half of its horizontal runs of ink. Nothing for a mask without ink.
std::optional<float> stroke_width(const InkMask& mask);

// How the letters of a line are spaced: their pitch (the middle distance between neighbouring
// letters' centres, in pixels) and the share of neighbouring letters whose distance lies near a
// whole number of pitches. Letters are the mask's ink pieces, those that overlap across joined.
struct LetterSpacing {
  float pitch = 0;
  float even_share = 0;
  std::size_t letters = 0;
};
LetterSpacing letter_spacing(const InkMask& mask);

// Whether the letters stand on a fixed pitch, as a monospaced face sets them.
bool letters_on_even_pitch(const InkMask& mask);

// A line of a page fed a little askew runs uphill or downhill; compared as it is, its ink misses
// any level rendering. `mask` sheared level (each column moved up or down by its distance from
// the left times the slope that makes the rows of ink sharpest), cut to its ink, with its
// baseline row found again; nothing when the line is level already or has no ink.
struct LevelledLine {
  InkMask mask;
  std::uint64_t baseline = 0;  // rows from the top of `mask`
  float slope = 0;             // rows down per column
  // Row r of `mask` in column x was row r + row_offset + round(slope * x) of the given mask.
  std::int64_t row_offset = 0;

  // The baseline's row in column x of the given mask (possibly outside it).
  std::int64_t baseline_at(std::uint64_t column) const;
};
std::optional<LevelledLine> level_line(const InkMask& mask);

// Which of a line's ink pieces are rules of a frame or a table that the ink analysis took in
// beside the text: pieces far longer than thick, or lines around an empty middle, that are
// either much taller than the text's tallest other piece (an upright rule) or several times as
// wide as it is tall (a level rule).
std::vector<bool> rules_among(const std::vector<InkComponent>& pieces);

// A line's ink without those rules, cut to the ink that is left, with its baseline row found
// again. Nothing when the mask holds no rule or nothing but rules.
struct TextWithoutRules {
  InkMask mask;
  std::uint64_t baseline = 0;  // rows from the top of `mask`
};
std::optional<TextWithoutRules> without_rules(const InkMask& mask);

}  // namespace pdf_engine
