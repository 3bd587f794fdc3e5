/*
 * Tests a block's numbers for NaN and infinity, and shifts its rectangles and baselines by the
 * page geometry's left and bottom.
 */
#include "replace/picked_block.hpp"

namespace pdf_engine {

namespace {

bool finite_rect(const app_core::Rect& r) {
  return std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) &&
         std::isfinite(r.top);
}

void shift_rect(app_core::Rect& r, float dx, float dy) {
  r.left += dx;
  r.right += dx;
  r.bottom += dy;
  r.top += dy;
}

}  // namespace

bool block_numbers_are_finite(const app_core::Block& block) {
  if (!finite_rect(block.rect)) return false;
  for (const auto& line : block.lines) {
    if (!finite_rect(line.rect) || !std::isfinite(line.baseline) || !std::isfinite(line.size)) return false;
  }
  return true;
}

// Shifts in place and leaves no mark of it, so a second call would move the block twice.
void move_block_to_page(app_core::Block& block, const PageGeometry& geometry) {
  shift_rect(block.rect, geometry.left, geometry.bottom);
  for (auto& line : block.lines) {
    shift_rect(line.rect, geometry.left, geometry.bottom);
    // A baseline is a height, so only the vertical shift applies.
    line.baseline += geometry.bottom;
  }
}

}  // namespace pdf_engine
