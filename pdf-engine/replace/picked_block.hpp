#pragma once
// The picked block as the replacement receives it from the interface: checked before use, and
// moved from the visible box's coordinates into the page's own.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "editor/page_geometry.hpp"
#include "records/picked_text.hpp"

namespace pdf_engine {

// The sentence for a block whose rectangles, baselines or sizes are not all finite numbers:
// such a block cannot have come from a pick and is never placed on a page.
inline constexpr const char* kUnusableBlockSentence =
    "The picked text came with a position or size that is not a number. Select it again.";

// True when every rectangle, baseline and size of the block is a finite number.
bool block_numbers_are_finite(const app_core::Block& block);

// Adds the visible box's lower-left corner to every rectangle and baseline; sizes stay.
void move_block_to_page(app_core::Block& block, const PageGeometry& geometry);

// A float made whole without undefined behaviour: NaN gives 0, values beyond the range give the
// nearest end of it.
inline std::int64_t saturating_int64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace pdf_engine
