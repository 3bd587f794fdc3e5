#include "replace/following_runs.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "raster/float_order.hpp"
#include "text/line_direction.hpp"
#include "text/text_lines.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {

namespace {

bool on_line(const app_core::BlockLine& line, std::size_t object) {
  return std::find(line.objects.begin(), line.objects.end(), object) != line.objects.end();
}

// A run set on from one that starts before it with no blank's gap between (a glyph of a word
// written a glyph per show) belongs to that one's word.
bool continues_word(const TextRun& before, const TextRun& run, float size) {
  if (is_blank(before.text) || !(run_start(before) < run_start(run))) return false;
  const bool advances = before.advance_right > before.advance_left && run.advance_right > run.advance_left;
  const float gap = advances ? run.advance_left - before.advance_right : run.box.left - before.box.right;
  return gap < 0.1f * std::fabs(size);
}

bool starts_a_word(const std::vector<TextRun>& runs, const TextRun& run) {
  return std::none_of(runs.begin(), runs.end(), [&](const TextRun& other) {
    return std::fabs(other.baseline - run.baseline) <= 0.3f * std::fabs(run.size) && continues_word(other, run, run.size);
  });
}

// A run starts a column (or sits at a tab stop) when words of at least two other lines start
// where it starts: text aligned there stays aligned, so a longer line does not push it along.
// The other column of a two-column page is often closer than the walk's reach. Glyphs inside
// words (a page written a glyph per show) line up by chance and start nothing.
bool starts_a_column(const std::vector<TextRun>& runs, const TextRun& run, float size) {
  int aligned = 0;
  for (const TextRun& other : runs) {
    if (std::fabs(other.baseline - run.baseline) <= 0.5f * std::fabs(size)) continue;
    if (std::fabs(other.origin_x - run.origin_x) <= 0.5f || std::fabs(other.box.left - run.box.left) <= 0.5f) {
      if (starts_a_word(runs, other) && ++aligned >= 2) return true;
    }
  }
  return false;
}

// Where the line begins and ends: its runs that have an area, else its rectangle.
std::pair<float, float> line_ends(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line) {
  std::optional<std::pair<float, float>> ends;
  for (const TextRun& run : page_runs) {
    if (!on_line(line, run.object)) continue;
    const float width = std::max(run.box.right - run.box.left, 0.0f);
    const float height = std::max(run.box.top - run.box.bottom, 0.0f);
    if (!(width * height > 0)) continue;
    ends = ends ? std::pair{std::fmin(ends->first, run.box.left), std::fmax(ends->second, run.box.right)}
                : std::pair{run.box.left, run.box.right};
  }
  return ends.value_or(std::pair{line.rect.left, line.rect.right});
}

}  // namespace

float run_start(const TextRun& run) { return std::fmax(run.box.left, run.origin_x); }

bool starts_column(const std::vector<TextRun>& page_runs, const TextRun& run, float size) {
  return starts_a_column(page_runs, run, size);
}

LineFooting line_footing(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line, float old_right) {
  float old_left = old_right;
  for (const TextRun& run : page_runs)
    if (on_line(line, run.object)) old_left = std::fmin(old_left, run_start(run));
  // The nearest words right after the line and right before it, within reach of their size.
  const TextRun *next = nullptr, *before = nullptr;
  for (const TextRun& run : page_runs) {
    if (on_line(line, run.object) || is_blank(run.text)) continue;
    const float start = run_start(run), size = std::fabs(run.size);
    if (!(std::fabs(run.baseline - line.baseline) <= 0.6f * size)) continue;
    if (start >= old_right - 0.5f && start - old_right <= 1.5f * size) {
      if (next == nullptr || start < run_start(*next)) next = &run;
    } else if (run.box.right <= old_left + 0.5f && old_left - run.box.right <= 1.5f * size) {
      if (before == nullptr || run.box.right > before->box.right) before = &run;
    }
  }
  const float own_size = std::fabs(line.size);
  const bool raised_off_next = next != nullptr && std::fabs(next->size) > 1.1f * own_size &&
                               std::fabs(next->baseline - line.baseline) > 0.3f * own_size;
  // A word before it, when there is one, stands on that baseline too.
  const bool line_holds = raised_off_next && (before == nullptr || std::fabs(before->baseline - next->baseline) <=
                                                                         0.3f * std::fabs(next->size));
  if (line_holds) return LineFooting{next->baseline, next->size};
  return LineFooting{line.baseline, line.size};
}

std::vector<std::size_t> following_objects(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                           float old_right) {
  const LineFooting footing = line_footing(page_runs, line, old_right);
  std::vector<const TextRun*> candidates =
      line_filter_near(page_runs, line.objects, footing.baseline, footing.size, old_right);
  std::stable_sort(candidates.begin(), candidates.end(), [](const TextRun* a, const TextRun* b) {
    return total_order_less(a->box.left, b->box.left);
  });
  float edge = old_right;
  const TextRun* last = nullptr;
  std::vector<std::size_t> moving;
  for (const TextRun* run : candidates) {
    if (run->box.left - edge > 1.5f * footing.size) break;
    const bool same_word = last != nullptr && continues_word(*last, *run, footing.size);
    if (!same_word && starts_a_column(page_runs, *run, footing.size)) break;
    moving.push_back(run->object);
    edge = std::fmax(edge, run->box.right);
    last = run;
  }
  // An exponent or an index set on the words that move (no larger than the line's letters, its
  // baseline raised or lowered by at most 0.6 × size) moves with them.
  const float size = std::fabs(footing.size);
  for (const TextRun& run : page_runs) {
    const float off_baseline = std::fabs(run.baseline - footing.baseline);
    if (!(off_baseline > 0.3f * size && off_baseline <= 0.6f * size && std::fabs(run.size) <= size)) continue;
    if (!(run_start(run) >= old_right - 0.5f && run_start(run) <= edge + 0.1f * size)) continue;
    if (on_line(line, run.object)) continue;
    if (std::find(moving.begin(), moving.end(), run.object) == moving.end()) moving.push_back(run.object);
  }
  return moving;
}

std::vector<LineMark> marks_inside_line(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                        const std::vector<TextRun>& line_runs) {
  std::vector<LineMark> marks;
  const float size = std::fabs(line.size);
  for (const TextRun& run : page_runs) {
    if (is_blank(run.text) || on_line(line, run.object)) continue;
    const float off_baseline = std::fabs(run.baseline - line.baseline);
    if (!(off_baseline > 0.3f * size && off_baseline <= 0.6f * size && std::fabs(run.size) <= size)) continue;
    const float start = run_start(run);
    std::optional<std::size_t> before;
    bool after = false;
    for (std::size_t k = 0; k < line_runs.size(); ++k) {
      if (run_start(line_runs[k]) < start) before = k;
      else after = true;
    }
    if (!before || !after) continue;
    const TextRun& word = line_runs[*before];
    if (!(start - word.box.right <= 0.5f * size)) continue;
    marks.push_back(LineMark{run.object, *before, start - word.box.right <= 0.2f * size});
  }
  return marks;
}

bool grows_leftward(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line, app_core::Align align) {
  return align == app_core::Align::Right && !is_number_like(line.text) &&
         line_reads_right_to_left(page_runs, line.baseline, line.size);
}

std::vector<std::size_t> preceding_objects(const std::vector<TextRun>& page_runs, const app_core::BlockLine& line,
                                           float old_left) {
  std::vector<std::size_t> moving;
  float edge = old_left;
  for (const TextRun* run : line_filter_before(page_runs, line.objects, line.baseline, line.size, old_left)) {
    if (edge - run->box.right > 1.5f * line.size) break;
    moving.push_back(run->object);
    edge = std::fmin(edge, run->box.left);
  }
  return moving;
}

EditBand band_over_following_runs(EditBand band, const std::vector<TextRun>& page_runs, const app_core::Block& block,
                                  app_core::Align align) {
  if (block.drawn) return band;
  for (const app_core::BlockLine& line : block.lines) {
    const auto [old_left, old_right] = line_ends(page_runs, line);
    LineFooting footing{line.baseline, line.size};
    std::vector<std::size_t> moving;
    if (align == app_core::Align::Left) {
      footing = line_footing(page_runs, line, old_right);
      moving = following_objects(page_runs, line, old_right);
    } else if (grows_leftward(page_runs, line, align)) {
      moving = preceding_objects(page_runs, line, old_left);
    }
    // Marks inside the line move with the words they follow.
    std::vector<TextRun> line_runs;
    for (const TextRun& run : page_runs)
      if (on_line(line, run.object)) line_runs.push_back(run);
    std::stable_sort(line_runs.begin(), line_runs.end(),
                     [](const TextRun& a, const TextRun& b) { return total_order_less(run_start(a), run_start(b)); });
    for (const LineMark& mark : marks_inside_line(page_runs, line, line_runs)) moving.push_back(mark.object);
    // No further than letters of the line reach (a quarter of its size below the baseline, four
    // fifths above) and the margin: a glyph that also paints far off its line moves that paint
    // outside the band.
    const float size = std::fabs(footing.size);
    const float lowest = footing.baseline - (0.25f + kBandMargin) * size;
    const float highest = footing.baseline + (0.8f + kBandMargin) * size;
    for (std::size_t object : moving) {
      for (const TextRun& run : page_runs) {
        if (run.object != object) continue;
        const float margin = kBandMargin * std::fabs(run.size);
        band.low = std::fmin(band.low, std::fmax(run.box.bottom - margin, lowest));
        band.high = std::fmax(band.high, std::fmin(run.box.top + margin, highest));
      }
    }
  }
  return band;
}

}  // namespace pdf_engine
