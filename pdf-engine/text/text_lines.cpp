#include "text/text_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fonts/font_names.hpp"
#include "fonts/unicode_text.hpp"
#include "raster/float_order.hpp"
#include "text/column_gutter.hpp"
#include "text/line_direction.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

// The larger size, a NaN counting as absent.
float larger_size(float a, float b) { return std::fmax(a, b); }

bool same_line(const TextRun& first, const TextRun& run) {
  return 0.3f * larger_size(first.size, run.size) >= std::fabs(first.baseline - run.baseline);
}

bool blank(const TextRun& run) { return is_blank(run.text); }

// Which way a text's strong letters read: -1 right to left, 1 left to right, 0 neither.
int direction(std::string_view text) {
  const StrongLetters letters = strong_letters(text);
  return letters.left_to_right > letters.right_to_left ? 1 : letters.right_to_left > letters.left_to_right ? -1 : 0;
}

// A run set in the clicked run's font. A producer may embed the glyphs a simple encoding cannot
// name (ligatures, letters of other scripts) as a second subset of the same font: at the same size
// and colour it is the same font to a reader, so it continues the phrase, unless its words read
// the other way (a right-to-left phrase inside a left-to-right line is a phrase of its own).
bool in_font_of(const TextRun& run, const TextRun& hit) {
  if (run.font_key == hit.font_key) return true;
  if (strip_subset_tag(run.font_key) != strip_subset_tag(hit.font_key)) return false;
  const int way = direction(run.text), hit_way = direction(hit.text);
  return way == 0 || hit_way == 0 || way == hit_way;
}

bool one_character(const std::string& text) { return utf8_code_points(text).size() == 1; }

bool starts_white(const std::string& text) {
  const std::u32string chars = utf8_code_points(text);
  return !chars.empty() && is_unicode_white_space(chars.front());
}

bool ends_white(const std::string& text) {
  const std::u32string chars = utf8_code_points(text);
  return !chars.empty() && is_unicode_white_space(chars.back());
}

void sort_left_to_right(std::vector<TextRun>& runs) {
  std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
    return total_order_key(run_left_key(a)) < total_order_key(run_left_key(b));
  });
}

bool knows_advances(const TextRun& run) { return run.advance_right > run.advance_left; }

// Where a run's glyphs start and end for the gap to the next run: their advances when the
// library tells them (a reader sees the pen's gap, not the ink's: a digit's side bearings are no
// blank), else the edges of the box.
float gap_left(const TextRun& run) { return knows_advances(run) ? run.advance_left : run_left_edge(run); }
float gap_right(const TextRun& run) { return knows_advances(run) ? run.advance_right : run_right_edge(run); }

// The gap from which a blank reads before `run`, as the library reads one inside a text object:
// between advances, 0.4 of its font's space kept within 0.1 to 0.14 em (kerning inside a word
// stays below; a thin space or a space narrowed to 0.15 em reaches it), 0.1 em for a font
// without a space; between ink edges, 0.2 em.
float blank_gap(const TextRun& run) {
  const float em = std::fabs(run.size);
  if (!knows_advances(run)) return 0.2f * em;
  const float space_em = em > 0 ? run.space / em : 0;
  return (space_em > 0 ? std::clamp(0.4f * space_em, 0.1f, 0.14f) : 0.1f) * em;
}

bool positive_area(const RunBox& box) {
  return std::max(box.right - box.left, 0.0f) * std::max(box.top - box.bottom, 0.0f) > 0;
}

bool holds(const RunBox& area, float x, float y) {
  return x >= area.left && x <= area.right && y >= area.bottom && y <= area.top;
}

}  // namespace

float run_left_key(const TextRun& run) { return run.box.left < run.box.right ? run.box.left : run.origin_x; }
float run_left_edge(const TextRun& run) { return run.box.right > run.box.left ? run.box.left : run.origin_x; }
float run_right_edge(const TextRun& run) { return run.box.right > run.box.left ? run.box.right : run.origin_x; }

std::vector<TextLine> group_runs_into_lines(std::vector<TextRun> runs) {
  std::stable_sort(runs.begin(), runs.end(), [](const TextRun& a, const TextRun& b) {
    return total_order_key(a.baseline) > total_order_key(b.baseline);
  });
  std::vector<std::vector<TextRun>> groups;
  for (TextRun& run : runs) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const std::vector<TextRun>& g) { return same_line(g.front(), run); });
    if (group == groups.end()) {
      groups.emplace_back();
      groups.back().push_back(std::move(run));
    } else {
      group->push_back(std::move(run));
    }
  }
  std::vector<TextLine> lines;
  lines.reserve(groups.size());
  for (auto& group : groups)
    if (auto line = make_line(std::move(group))) lines.push_back(std::move(*line));
  std::stable_sort(lines.begin(), lines.end(), [](const TextLine& a, const TextLine& b) {
    return total_order_key(a.baseline) > total_order_key(b.baseline);
  });
  return lines;
}

std::optional<TextLine> make_line(std::vector<TextRun> runs) {
  if (std::all_of(runs.begin(), runs.end(), blank)) return std::nullopt;
  sort_left_to_right(runs);
  const std::optional<float> advance = median_value(mono_advances(runs));

  std::string text = runs.front().text;
  float running_right = gap_right(runs.front());
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const TextRun& p = runs[i - 1];
    const TextRun& q = runs[i];
    bool wanted = false;
    if (advance && p.mono && q.mono && one_character(p.text))
      wanted = q.origin_x - p.origin_x > 1.5f * *advance;
    else
      wanted = gap_left(q) - running_right >= blank_gap(q);
    if (wanted && !ends_white(text) && !starts_white(q.text)) text += ' ';
    text += q.text;
    running_right = std::fmax(running_right, gap_right(q));
  }

  TextLine line;
  bool have_box = false;
  for (const TextRun& run : runs) {
    if (!positive_area(run.box)) continue;
    if (!have_box) {
      line.box = run.box;
      have_box = true;
      continue;
    }
    line.box.left = std::fmin(line.box.left, run.box.left);
    line.box.bottom = std::fmin(line.box.bottom, run.box.bottom);
    line.box.right = std::fmax(line.box.right, run.box.right);
    line.box.top = std::fmax(line.box.top, run.box.top);
  }
  for (const TextRun& run : runs)
    if (run.size > line.size) line.size = run.size;
  line.baseline = std::find_if_not(runs.begin(), runs.end(), blank)->baseline;
  line.text = normalize_spaces(text);
  line.runs = std::move(runs);
  return line;
}

std::vector<float> mono_advances(const std::vector<TextRun>& runs) {
  std::vector<float> advances;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const TextRun& p = runs[i - 1];
    const TextRun& q = runs[i];
    if (!p.mono || !q.mono || !one_character(p.text)) continue;
    const float step = q.origin_x - p.origin_x;
    if (step > 0) advances.push_back(step);
  }
  return advances;
}

std::optional<float> median_value(std::vector<float> values) {
  if (values.size() < 2) return std::nullopt;
  std::stable_sort(values.begin(), values.end(),
                   [](float a, float b) { return total_order_key(a) < total_order_key(b); });
  return values[values.size() / 2];
}

std::string normalize_spaces(std::string_view text) {
  std::u32string out;
  bool pending = false;
  for (const char32_t c : utf8_code_points(text)) {
    if (is_unicode_white_space(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += U' ';
    pending = false;
    out += c;
  }
  return utf8_from_code_points(out);
}

std::optional<TextLine> grow_block(const std::vector<TextRun>& runs, float x, float y) {
  const TextRun* hit = nullptr;
  for (const TextRun& run : runs) {
    if (blank(run)) continue;
    const float m = 0.15f * run.size;
    const RunBox grown{std::fmin(run.box.left - m, run.box.right + m), std::fmin(run.box.bottom - m, run.box.top + m),
                       std::fmax(run.box.left - m, run.box.right + m), std::fmax(run.box.bottom - m, run.box.top + m)};
    if (holds(grown, x, y)) {
      hit = &run;
      break;
    }
  }
  if (hit == nullptr) return std::nullopt;

  std::vector<TextRun> candidates = runs_on_baseline(runs, *hit);
  sort_left_to_right(candidates);
  const auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const TextRun& run) { return run.object == hit->object; });
  if (found == candidates.end()) return std::nullopt;
  const float limit = 1.5f * hit->size;
  std::optional<ColumnGutters> gutters;  // read only when a gap wide enough for one comes up
  auto joins = [&](const TextRun& run, float gap_left, float gap_right) {
    if (!blank(run) && !in_font_of(run, *hit)) return false;
    const float gap = gap_right - gap_left;
    if (!(gap <= limit)) return false;  // a NaN gap stops the walk
    if (gap < 0.3f * std::fabs(hit->size)) return true;
    if (!gutters) gutters.emplace(runs, *hit);
    return !gutters->is_gutter(gap_left, gap_right);
  };
  std::size_t start = static_cast<std::size_t>(found - candidates.begin());
  std::size_t end = start;
  while (start > 0 &&
         joins(candidates[start - 1], run_right_edge(candidates[start - 1]), run_left_edge(candidates[start])))
    --start;
  while (end + 1 < candidates.size() &&
         joins(candidates[end + 1], run_right_edge(candidates[end]), run_left_edge(candidates[end + 1])))
    ++end;
  while (start < end && blank(candidates[start])) ++start;
  while (end > start && blank(candidates[end])) --end;

  std::vector<TextRun> phrase(candidates.begin() + static_cast<std::ptrdiff_t>(start),
                              candidates.begin() + static_cast<std::ptrdiff_t>(end) + 1);
  auto lines = group_runs_into_lines(std::move(phrase));
  if (lines.empty()) return std::nullopt;
  return std::move(lines.front());
}

std::vector<TextRun> runs_on_baseline(const std::vector<TextRun>& runs, const TextRun& reference) {
  std::vector<TextRun> kept;
  for (const TextRun& run : runs)
    if (same_line(reference, run)) kept.push_back(run);
  return kept;
}

std::vector<TextRun> runs_in_area(const std::vector<TextRun>& runs, const RunBox& area) {
  std::vector<bool> taken(runs.size(), false);
  std::vector<const TextRun*> taken_runs;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    taken[i] = char_in_area(area, runs[i]);
    if (taken[i]) taken_runs.push_back(&runs[i]);
  }
  // A letter between two taken ones on their baseline belongs to their line, though its box
  // (another font's, a ligature's) leaves its middle outside the rectangle: a line is never
  // taken with a hole in it.
  std::vector<bool> between(runs.size(), false);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (taken[i]) continue;
    const TextRun& run = runs[i];
    const float middle = (run.box.left + run.box.right) / 2;
    bool before = false, after = false;
    for (const TextRun* other_run : taken_runs) {
      if (std::fabs(other_run->baseline - run.baseline) > 0.05f * std::fabs(other_run->size)) continue;
      const float other = (other_run->box.left + other_run->box.right) / 2;
      before = before || other < middle;
      after = after || other > middle;
    }
    between[i] = before && after;
  }
  std::vector<TextRun> kept;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (taken[i] || between[i]) kept.push_back(runs[i]);
  return kept;
}

bool char_in_area(const RunBox& area, const TextRun& run) {
  const RunBox& box = run.box;
  if (!positive_area(box)) return holds(area, run.origin_x, run.baseline + 0.3f * run.size);
  if (box.right - box.left <= 1.2f * run.size) {
    if (holds(area, (box.left + box.right) / 2, (box.bottom + box.top) / 2)) return true;
    // Or by the middle of its cell, so a stop, comma or quote whose ink lies far from the middle
    // of its neighbours' is taken by a box dragged through their middle.
    const float across = knows_advances(run) ? (run.advance_left + run.advance_right) / 2 : (box.left + box.right) / 2;
    return holds(area, across, run.baseline + 0.35f * std::fabs(run.size));
  }
  const float width = std::min(area.right, box.right) - std::max(area.left, box.left);
  const float height = std::min(area.top, box.top) - std::max(area.bottom, box.bottom);
  return width > 0 && height > 0 && width * height > 0;
}

std::vector<TextRun> runs_with_ids(const std::vector<TextRun>& runs, const std::vector<std::size_t>& ids) {
  std::vector<TextRun> kept;
  for (const TextRun& run : runs)
    if (std::find(ids.begin(), ids.end(), run.object) != ids.end()) kept.push_back(run);
  return kept;
}

namespace {

// The runs not in `excluded` on the given baseline (within 0.3 × size) that `where` takes.
template <typename Where>
std::vector<const TextRun*> others_on_baseline(const std::vector<TextRun>& runs, const std::vector<std::size_t>& excluded,
                                               float baseline, float size, Where where) {
  std::vector<const TextRun*> kept;
  for (const TextRun& run : runs) {
    if (std::find(excluded.begin(), excluded.end(), run.object) != excluded.end()) continue;
    if (!(std::fabs(run.baseline - baseline) <= 0.3f * size)) continue;
    if (where(run)) kept.push_back(&run);
  }
  return kept;
}

}  // namespace

std::vector<const TextRun*> line_filter_near(const std::vector<TextRun>& runs,
                                             const std::vector<std::size_t>& excluded, float baseline,
                                             float size, float x) {
  return others_on_baseline(runs, excluded, baseline, size,
                            [x](const TextRun& run) { return std::max(run.box.left, run.origin_x) >= x - 0.5f; });
}

std::vector<const TextRun*> line_filter_before(const std::vector<TextRun>& runs,
                                               const std::vector<std::size_t>& excluded, float baseline,
                                               float size, float x) {
  auto before = others_on_baseline(runs, excluded, baseline, size, [x](const TextRun& run) { return run.box.right <= x + 0.5f; });
  std::stable_sort(before.begin(), before.end(), [](const TextRun* a, const TextRun* b) { return a->box.right > b->box.right; });
  return before;
}

std::optional<std::string_view> dominant_font(const std::vector<TextRun>& runs) {
  std::vector<std::pair<std::string_view, std::size_t>> totals;
  for (const TextRun& run : runs) {
    if (blank(run)) continue;
    const std::u32string chars = utf8_code_points(run.text);
    const auto visible = static_cast<std::size_t>(
        std::count_if(chars.begin(), chars.end(), [](char32_t c) { return !is_unicode_white_space(c); }));
    auto entry = std::find_if(totals.begin(), totals.end(), [&](const auto& e) { return e.first == run.font_key; });
    if (entry == totals.end())
      totals.emplace_back(run.font_key, visible);
    else
      entry->second += visible;
  }
  if (totals.empty()) return std::nullopt;
  const auto* best = &totals.front();
  for (const auto& entry : totals)
    if (entry.second >= best->second) best = &entry;
  return best->first;
}

bool is_number_like(std::string_view text) {
  bool digit = false;
  for (const char32_t c : utf8_code_points(text)) {
    if (c >= U'0' && c <= U'9') {
      digit = true;
    } else if (!is_unicode_white_space(c) && NUMBER_MARKS.find(c) == std::u32string_view::npos) {
      return false;
    }
  }
  return digit;
}

std::vector<app_core::BlockLine> to_block_lines(std::vector<TextLine> lines) {
  std::vector<app_core::BlockLine> out;
  out.reserve(lines.size());
  for (TextLine& line : lines) {
    app_core::BlockLine block;
    block.objects.reserve(line.runs.size());
    for (const TextRun& run : line.runs) block.objects.push_back(run.object);
    block.text = std::move(line.text);
    block.rect = app_core::Rect{line.box.left, line.box.bottom, line.box.right, line.box.top};
    block.baseline = line.baseline;
    block.size = line.size;
    out.push_back(std::move(block));
  }
  return out;
}

}  // namespace pdf_engine
