#include "fonts/ink_measures.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "raster/upper_middle.hpp"

namespace pdf_engine {

namespace {

// Distances within this share of a pitch from a whole number of pitches count as even.
constexpr float kPitchTolerance = 0.12f;
// A monospaced line keeps nearly every neighbour on the pitch; a proportional one about half.
constexpr float kLeastEvenShare = 0.9f;
// Too few letters say nothing about a pitch.
constexpr std::size_t kLeastLettersForPitch = 6;
// The slopes tried: a sheet fed up to about 2.3 degrees askew, in steps of about a quarter.
constexpr float kSteepestSlope = 0.04f;
constexpr float kSlopeStep = 0.004f;

// How sharp the rows of ink are with each column moved by `slope` times its column: the sum of
// the squared ink counts of the rows.
double row_sharpness(const InkMask& mask, float slope, std::vector<std::int64_t>& counts) {
  const auto lift = static_cast<std::int64_t>(std::ceil(std::fabs(slope) * static_cast<float>(mask.width))) + 1;
  counts.assign(static_cast<std::size_t>(mask.height + 2 * lift), 0);
  for (std::uint64_t column = 0; column < mask.width; ++column) {
    const auto shift = static_cast<std::int64_t>(std::lround(slope * static_cast<float>(column)));
    for (std::uint64_t row = 0; row < mask.height; ++row) {
      if (mask.at(column, row) != 0) ++counts[static_cast<std::size_t>(static_cast<std::int64_t>(row) - shift + lift)];
    }
  }
  double sum = 0;
  for (const std::int64_t count : counts) sum += static_cast<double>(count) * static_cast<double>(count);
  return sum;
}

// The box of an askew line also takes in the ends of the lines above and below it; levelled,
// they lie apart from the line's own rows. The body of the line is the band of rows between
// the first and last sixth of its ink; pieces whose middle lies more than a band's height above
// or below it belong to other lines.
void keep_the_body_line(InkMask& mask) {
  std::vector<std::uint64_t> counts(mask.height, 0);
  std::uint64_t total = 0;
  for (std::uint64_t row = 0; row < mask.height; ++row) {
    for (std::uint64_t column = 0; column < mask.width; ++column) counts[row] += mask.pixels[row * mask.width + column];
    total += counts[row];
  }
  if (total == 0) return;
  std::uint64_t body_top = 0, body_bottom = 0, seen = 0;
  bool top_found = false;
  for (std::uint64_t row = 0; row < mask.height; ++row) {
    seen += counts[row];
    if (!top_found && 6 * seen >= total) {
      body_top = row;
      top_found = true;
    }
    if (6 * seen <= 5 * total) body_bottom = row;
  }
  body_bottom = std::max(body_bottom, body_top);
  const auto band = static_cast<float>(body_bottom - body_top + 1);
  for (const InkComponent& piece : ink_components(mask)) {
    const float middle = static_cast<float>(piece.min_row + piece.max_row) * 0.5f;
    if (middle >= static_cast<float>(body_top) - band && middle <= static_cast<float>(body_bottom) + band) continue;
    for (const std::uint64_t p : piece.pixels) mask.pixels[p] = 0;
  }
}

}  // namespace

std::optional<float> stroke_width(const InkMask& mask) {
  std::vector<float> runs;
  for (std::uint64_t row = 0; row < mask.height; ++row) {
    std::uint64_t run = 0;
    for (std::uint64_t column = 0; column <= mask.width; ++column) {
      if (column < mask.width && mask.at(column, row) != 0) {
        ++run;
      } else if (run > 0) {
        runs.push_back(static_cast<float>(run));
        run = 0;
      }
    }
  }
  if (runs.empty()) return std::nullopt;
  // The mean of the middle half: as steady as the middle run, and finer than whole pixels.
  std::sort(runs.begin(), runs.end());
  const std::size_t first = runs.size() / 4;
  const std::size_t end = std::max(first + 1, runs.size() - runs.size() / 4);
  double sum = 0;
  for (std::size_t i = first; i < end; ++i) sum += runs[i];
  return static_cast<float>(sum / static_cast<double>(end - first));
}

LetterSpacing letter_spacing(const InkMask& mask) {
  // Letters: pieces sorted by their left edge, joined while they overlap by three tenths of the
  // narrower one (the dot of an i, a broken stroke).
  std::vector<InkComponent> pieces = ink_components(mask);
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const InkComponent& a, const InkComponent& b) { return a.min_column < b.min_column; });
  struct Span {
    std::int64_t left, right;
  };
  std::vector<Span> letters;
  for (const InkComponent& piece : pieces) {
    const Span span{static_cast<std::int64_t>(piece.min_column), static_cast<std::int64_t>(piece.max_column)};
    if (!letters.empty()) {
      Span& last = letters.back();
      const std::int64_t overlap = std::min(last.right, span.right) - std::max(last.left, span.left) + 1;
      if (10 * overlap >= 3 * std::min(last.right - last.left + 1, span.right - span.left + 1)) {
        last = {std::min(last.left, span.left), std::max(last.right, span.right)};
        continue;
      }
    }
    letters.push_back(span);
  }
  LetterSpacing spacing;
  spacing.letters = letters.size();
  if (letters.size() < 2) return spacing;
  std::vector<float> distances;
  for (std::size_t i = 1; i < letters.size(); ++i) {
    distances.push_back(static_cast<float>(letters[i].left + letters[i].right - letters[i - 1].left -
                                           letters[i - 1].right) *
                        0.5f);
  }
  spacing.pitch = upper_middle(distances);
  if (!(spacing.pitch > 0)) return spacing;
  std::size_t even = 0;
  for (const float distance : distances) {
    const float pitches = distance / spacing.pitch;
    const float whole = std::round(pitches);
    even += whole >= 1 && std::fabs(pitches - whole) <= kPitchTolerance;
  }
  spacing.even_share = static_cast<float>(even) / static_cast<float>(distances.size());
  return spacing;
}

std::optional<LevelledLine> level_line(const InkMask& mask) {
  if (mask.width == 0 || mask.height == 0) return std::nullopt;
  std::vector<std::int64_t> counts;
  float best_slope = 0;
  double best = row_sharpness(mask, 0, counts);
  const int steps = static_cast<int>(std::lround(kSteepestSlope / kSlopeStep));
  for (int step = -steps; step <= steps; ++step) {
    if (step == 0) continue;
    const float slope = static_cast<float>(step) * kSlopeStep;
    // A level line keeps its own rows: a slope must make them strictly sharper.
    const double sharpness = row_sharpness(mask, slope, counts);
    if (sharpness > best * 1.02) {
      best = sharpness;
      best_slope = slope;
    }
  }
  // Over the whole width the slope moves no column by a whole row: the line is level.
  if (std::lround(std::fabs(best_slope) * static_cast<float>(mask.width)) < 1) return std::nullopt;

  const auto lift = static_cast<std::int64_t>(std::ceil(std::fabs(best_slope) * static_cast<float>(mask.width))) + 1;
  InkMask sheared{std::vector<std::uint8_t>(mask.width * static_cast<std::uint64_t>(mask.height + 2 * lift), 0),
                  mask.width, mask.height + static_cast<std::uint64_t>(2 * lift)};
  for (std::uint64_t column = 0; column < mask.width; ++column) {
    const auto shift = static_cast<std::int64_t>(std::lround(best_slope * static_cast<float>(column)));
    for (std::uint64_t row = 0; row < mask.height; ++row) {
      if (mask.at(column, row) == 0) continue;
      const auto to = static_cast<std::uint64_t>(static_cast<std::int64_t>(row) - shift + lift);
      sheared.pixels[to * sheared.width + column] = 1;
    }
  }
  keep_the_body_line(sheared);
  std::uint64_t top = sheared.height, bottom = 0;
  for (std::uint64_t row = 0; row < sheared.height; ++row) {
    for (std::uint64_t column = 0; column < sheared.width; ++column) {
      if (sheared.pixels[row * sheared.width + column] == 0) continue;
      top = std::min(top, row);
      bottom = std::max(bottom, row);
    }
  }
  if (top == sheared.height) return std::nullopt;
  LevelledLine line;
  line.mask = crop_mask(sheared, {0, top, sheared.width, bottom + 1});
  const auto baseline = find_baseline(line.mask);
  if (!baseline) return std::nullopt;
  line.baseline = *baseline;
  line.slope = best_slope;
  line.row_offset = static_cast<std::int64_t>(top) - lift;
  return line;
}

std::int64_t LevelledLine::baseline_at(std::uint64_t column) const {
  return static_cast<std::int64_t>(baseline) + row_offset +
         static_cast<std::int64_t>(std::lround(slope * static_cast<float>(column)));
}

bool letters_on_even_pitch(const InkMask& mask) {
  const LetterSpacing spacing = letter_spacing(mask);
  return spacing.letters >= kLeastLettersForPitch && spacing.even_share >= kLeastEvenShare;
}

std::vector<bool> rules_among(const std::vector<InkComponent>& pieces) {
  constexpr std::uint64_t kLongerThanThick = 10;
  constexpr std::uint64_t kFrameFill = 8;  // a frame inks at most an eighth of its box
  const auto width_of = [](const InkComponent& piece) { return piece.max_column - piece.min_column + 1; };
  const auto height_of = [](const InkComponent& piece) { return piece.max_row - piece.min_row + 1; };
  // A straight line, or lines around an empty middle (a frame or a table's cell).
  const auto thin = [&](const InkComponent& piece) {
    const std::uint64_t width = width_of(piece), height = height_of(piece);
    return width * kLongerThanThick <= height || height * kLongerThanThick <= width ||
           piece.pixels.size() * kFrameFill <= width * height;
  };
  // The text's height: its tallest piece that is no line.
  std::uint64_t text_height = 0;
  for (const InkComponent& piece : pieces) {
    if (!thin(piece)) text_height = std::max(text_height, height_of(piece));
  }
  std::vector<bool> rules(pieces.size(), false);
  if (text_height == 0) return rules;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Taller than any letter by half again (a bar or a parenthesis is not), or as wide as a few
    // letters are tall (a dash is not).
    const bool upright = 3 * height_of(pieces[i]) >= 5 * text_height;
    const bool level = width_of(pieces[i]) >= 3 * text_height;
    rules[i] = thin(pieces[i]) && (upright || level);
  }
  return rules;
}

std::optional<TextWithoutRules> without_rules(const InkMask& mask) {
  const std::vector<InkComponent> pieces = ink_components(mask);
  const std::vector<bool> is_rule = rules_among(pieces);
  std::vector<const InkComponent*> rules;
  std::uint64_t left = mask.width, right = 0, top = mask.height, bottom = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const InkComponent& piece = pieces[i];
    if (is_rule[i]) {
      rules.push_back(&piece);
      continue;
    }
    left = std::min(left, piece.min_column), right = std::max(right, piece.max_column);
    top = std::min(top, piece.min_row), bottom = std::max(bottom, piece.max_row);
  }
  if (rules.empty() || left > right) return std::nullopt;
  InkMask text = mask;
  for (const InkComponent* rule : rules) {
    for (const std::uint64_t p : rule->pixels) text.pixels[p] = 0;
  }
  TextWithoutRules out{crop_mask(text, {left, top, right + 1, bottom + 1}), 0};
  const std::optional<std::uint64_t> baseline = find_baseline(out.mask);
  if (!baseline) return std::nullopt;
  out.baseline = *baseline;
  return out;
}

}  // namespace pdf_engine
