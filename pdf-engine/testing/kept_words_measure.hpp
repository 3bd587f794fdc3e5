#pragma once
// How a replaced scanned line is judged word by word: the pixels of each word the user left
// alone, before and after (none may change), and the strokes of the new words against those of
// the words beside them (within 15 %).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_state.hpp"
#include "raster/page_render.hpp"
#include "testing/line_read_back.hpp"

namespace pdf_engine::testing {

// A stroke of a new word is of its neighbours' weight within this share of theirs.
inline constexpr float kSameStrokeShare = 0.15f;

// Pixels of the two pictures (same size) whose luminance differs by more than light scanner
// noise does.
std::uint64_t changed_pixels(const RegionPicture& before, const RegionPicture& after);

// The typical stroke width of the ink in the picture, in its pixels; none without ink.
std::optional<float> ink_stroke(const RegionPicture& picture);

// The word's box on the page (points, y upwards), rendered at `scale`.
RegionPicture word_picture(const Document& document, const ReadWord& word, float scale);

// The words of `line` (a pdftotext line: words whose middles lie on the band from `bottom` to
// `top`), left to right.
std::vector<ReadWord> words_on_band(const ReadPage& page, float bottom, float top);

// Whether a new word's stroke is of its neighbours' weight.
bool same_stroke(float stroke, float neighbours);

}  // namespace pdf_engine::testing
