#include "text/column_gutter.hpp"

#include <algorithm>
#include <cmath>

#include "raster/float_order.hpp"
#include "text/text_lines.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

// About three lines of ordinary leading either way: enough to tell a gutter from a chance
// line-up of word gaps, few enough to stay cheap.
constexpr float kReachInSizes = 4.0f;

}  // namespace

ColumnGutters::ColumnGutters(const std::vector<TextRun>& runs, const TextRun& clicked)
    : size_(std::fabs(clicked.size)) {
  std::vector<const TextRun*> near;
  for (const TextRun& run : runs) {
    const float rise = std::fabs(run.baseline - clicked.baseline);
    const float same_line = 0.3f * std::fmax(std::fabs(run.size), size_);
    if (rise > same_line && rise <= kReachInSizes * size_ && !is_blank(run.text)) near.push_back(&run);
  }
  std::stable_sort(near.begin(), near.end(), [](const TextRun* a, const TextRun* b) {
    return total_order_key(a->baseline) > total_order_key(b->baseline);
  });
  for (const TextRun* run : near) {
    auto line = std::find_if(lines_.begin(), lines_.end(), [&](const std::vector<const TextRun*>& l) {
      return 0.3f * std::fmax(std::fabs(l.front()->size), std::fabs(run->size)) >=
             std::fabs(l.front()->baseline - run->baseline);
    });
    if (line == lines_.end()) lines_.push_back({run});
    else line->push_back(run);
  }
}

bool ColumnGutters::is_gutter(float left, float right) const {
  if (!(right > left)) return false;
  const float middle = (left + right) / 2;
  float open_left = left, open_right = right;
  int open = 0, crossed = 0;
  bool seen_left = false, seen_right = false;
  for (const auto& line : lines_) {
    float line_left = -INFINITY, line_right = INFINITY;  // the line's words either side of the middle
    bool across = false;
    for (const TextRun* run : line) {
      const float l = run_left_edge(*run), r = run_right_edge(*run);
      if (r <= middle) line_left = std::fmax(line_left, r);
      else if (l >= middle) line_right = std::fmin(line_right, l);
      else across = true;
    }
    if (across) {
      ++crossed;
      continue;
    }
    // Columns whose baselines do not line up (paragraph spacing, other leading) give lines with
    // words on one side only: each still leaves the gap open.
    const bool words_left = !std::isinf(line_left), words_right = !std::isinf(line_right);
    if (!words_left && !words_right) continue;
    ++open;
    seen_left |= words_left;
    seen_right |= words_right;
    open_left = std::fmax(open_left, line_left);
    open_right = std::fmin(open_right, line_right);
  }
  return open >= 2 && open > crossed && seen_left && seen_right && open_right - open_left >= 0.5f * size_;
}

}  // namespace pdf_engine
