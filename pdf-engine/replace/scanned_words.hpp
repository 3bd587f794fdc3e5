#pragma once
// Where each recognised word of a scanned line stands on the page: the line's ink parted into
// as many words as its text has, at the widest gaps, so that a change to some words can leave
// the pixels of the others alone.

#include <cstddef>
#include <optional>
#include <vector>

#include "editor/page_geometry.hpp"
#include "raster/ink_analysis.hpp"
#include "raster/page_render.hpp"

namespace pdf_engine {

struct ScannedWord {
  // The ink's first and last edge across, page points.
  float left = 0;
  float right = 0;
  // The word's ink alone, cut to its columns (rows of the whole line).
  InkMask ink;
};

// The words of the line whose box is `rect` (page points) on `picture`, left to right, one for
// each of `count` words. Nothing when the ink does not part clearly into that many words: its
// gaps between words are not plainly wider than those inside words, or a word's width does
// not agree with its number of characters (`characters`, one count per word).
std::optional<std::vector<ScannedWord>> scanned_words(const RegionPicture& picture, const PageRect& rect,
                                                      const std::vector<std::size_t>& characters);

}  // namespace pdf_engine
