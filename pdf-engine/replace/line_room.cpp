#include "replace/line_room.hpp"

#include <algorithm>
#include <cmath>

#include "replace/following_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {

namespace {

bool listed(const std::vector<std::size_t>& objects, std::size_t object) {
  return std::find(objects.begin(), objects.end(), object) != objects.end();
}

}  // namespace

float room_to_grow(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                   const std::vector<std::size_t>& moving, const std::vector<std::size_t>& staying,
                   float moving_right, float page_right) {
  const float size = std::fabs(line.size);
  // Where the line's letters are drawn: a quarter of its size below the baseline, four fifths above.
  const float low = line.baseline - 0.25f * size, high = line.baseline + 0.8f * size;
  // Half an em apart, so that the line does not read on into what stands beside it, nor end on
  // the paper's edge.
  const float gap = 0.5f * size;
  float room = page_right - gap - moving_right;
  for (const TextRun& run : page_runs) {
    if (is_blank(run.text) || listed(moving, run.object)) continue;
    if (listed(line.objects, run.object) && !listed(staying, run.object)) continue;
    const float start = run_start(run);
    if (!(start >= moving_right - 0.5f)) continue;
    const float run_size = std::fabs(run.size);
    if (!(run.baseline - 0.25f * run_size < high && run.baseline + 0.8f * run_size > low)) continue;
    room = std::fmin(room, start - gap - moving_right);
  }
  return std::fmax(room, 0.0f);
}

float narrowing_for(float width, float excess) {
  if (!(width > 0) || !(excess > 0.01f)) return 1.0f;
  const float scale = (width - excess) / width;
  return scale >= kNarrowestSetting ? scale : 1.0f;
}

}  // namespace pdf_engine
