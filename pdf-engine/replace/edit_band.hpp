#pragma once
// What a replacement may change: the strip of the page around the edited lines, where any pixel
// may change, and how many pixels elsewhere may change before the attempt counts as spoiling
// the page.

#include <cstddef>
#include <cstdint>

#include "raster/page_render.hpp"
#include "records/picked_text.hpp"

namespace pdf_engine {

// A horizontal strip across the whole page, in page points; low <= high.
struct EditBand {
  float low = 0;
  float high = 0;
};

// How far beyond a line's letters the band reaches, times the line's size.
inline constexpr float kBandMargin = 0.6f;

// The strip the block's lines and any texts set below its last line (the surplus of
// `text_count` over the lines) may paint into. The block is in page coordinates.
EditBand edit_band_for(const app_core::Block& block, std::size_t text_count);

// Pixels an attempt may change outside the band: one in ten thousand of the rendering, and 60.
std::uint64_t change_budget(const RegionPicture& before);

// Pixels whose blue, green or red moved by more than 40 between the renderings, leaving out
// those whose centre lies in the band. Renderings of different sizes count as wholly changed.
std::uint64_t count_changed_pixels(const RegionPicture& before, const RegionPicture& after,
                                   const EditBand& band);

// Line spacing for texts set below a block's last line: the distance between the last two
// baselines, or 1.2 x the size of a block's only line.
float extra_line_spacing(const app_core::Block& block);

}  // namespace pdf_engine
