#pragma once
// The weight of some words of a scanned line, judged by their strokes: a line may mix regular
// and bold words, and the words that replace some of them take those words' weight, not the
// weight the whole line was matched with.

#include <optional>
#include <string_view>
#include <vector>

#include "fonts/glyph_rasteriser.hpp"
#include "raster/ink_analysis.hpp"

namespace pdf_engine {

// How bold ink looks, on a scale where 0 is `text` set in the regular face and 1 the same text
// in the bold face: the ink's stroke width over its height, against the faces' own. Nothing when
// the ink or either face gives no stroke.
std::optional<float> boldness(const InkMask& ink, std::u32string_view text, const GlyphRasteriser& regular,
                              const GlyphRasteriser& bold);

// How text is set to be set against ink: its size in points, its horizontal stretch, and the
// ink's pixels to the point.
struct FaceSetting {
  float size = 12;
  float stretch = 1;
  float pixels_per_point = 4;
};

// How thick the ink's strokes are against those of `text` set in `face` as `setting` says and
// drawn as crisply as real text is, at the ink's pixels: 1 alike, below 1 thinner. Nothing when
// either gives no stroke.
std::optional<float> stroke_against_face(const InkMask& ink, std::u32string_view text, const GlyphRasteriser& face,
                                         const FaceSetting& setting);

// The advance of `text` in the face, kerning included, in ems.
float em_width(const GlyphRasteriser& face, std::u32string_view text);

// The weight the changed words get: the line's own (`line_bold`) unless their strokes clearly
// stand apart from the words kept beside them, toward the other weight.
bool changed_words_bold(bool line_bold, std::optional<float> changed, std::optional<float> kept);

// Masks side by side, a blank column between them, on the height of the tallest.
InkMask masks_side_by_side(const std::vector<const InkMask*>& masks);

}  // namespace pdf_engine
