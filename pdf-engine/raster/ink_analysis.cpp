/*
 * Separates the ink in a box of a BGRA picture from its paper and measures it: tight bounds, mask,
 * baseline row, ink colour and paper colour. ink_mask drives the work: it widens the box, splits
 * it by luminance, removes rules and neighbouring ink, then crops what is left and hands it to the
 * baseline and colour helpers. Two coordinate systems are in play, since masks and loops count
 * from the corner of the widened area while the reported bounds and baseline are picture
 * coordinates. Masks hold one byte of 0 or 1 per pixel, row by row, so adding bytes counts ink. An
 * area without usable ink gives nullopt.
 */
#include "raster/ink_analysis.hpp"

#include <algorithm>

namespace pdf_engine {

namespace {

// Below this luminance range an area holds no ink worth separating.
constexpr std::uint32_t kMinLuminanceRange = 40;

// Unsigned subtraction would wrap to a huge value; inverted boxes and margins beyond the picture
// edge become 0 instead.
std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// Otsu's threshold: the luminance that best splits the histogram into a dark and a light class.
std::uint32_t otsu_threshold(const std::array<std::uint64_t, 256>& histogram, std::uint64_t total) {
  // The luminance sum of all pixels, from which the light class's sum follows by subtraction, so
  // one pass can test every threshold.
  double sum = 0;
  for (std::uint32_t i = 0; i < 256; ++i) sum += static_cast<double>(i) * static_cast<double>(histogram[i]);
  double weight_dark = 0;
  double sum_dark = 0;
  double best = -1;
  std::uint32_t threshold = 0;
  for (std::uint32_t t = 0; t < 256; ++t) {
    weight_dark += static_cast<double>(histogram[t]);
    // An empty dark class has no mean; skipping it avoids a division by zero.
    if (weight_dark == 0) continue;
    const double weight_light = static_cast<double>(total) - weight_dark;
    // Once all pixels are dark, higher thresholds change nothing and the light mean would divide
    // by zero.
    if (weight_light == 0) break;
    sum_dark += static_cast<double>(t) * static_cast<double>(histogram[t]);
    const double mean_dark = sum_dark / weight_dark;
    const double mean_light = (sum - sum_dark) / weight_light;
    const double between = weight_dark * weight_light * (mean_dark - mean_light) * (mean_dark - mean_light);
    // The strict comparison keeps the lowest of equal splits. With 50 pixels at 10 and 50 at 200,
    // thresholds 10 to 199 tie and 10 is returned; the dark class includes the threshold itself.
    if (between > best) {
      best = between;
      threshold = t;
    }
  }
  return threshold;
}

// Underlines, table rules and frame edges are not letters: full rows of a wide, flat area (with
// the half-inked rows beside them) and columns inked over nearly the whole height go.
void clear_rules(std::vector<std::uint8_t>& mask, std::uint64_t w, std::uint64_t h) {
  // The row test applies only to areas at least three times as wide as high.
  if (w >= 3 * h) {
    std::vector<std::uint64_t> counts(h, 0);
    for (std::uint64_t r = 0; r < h; ++r) {
      for (std::uint64_t c = 0; c < w; ++c) counts[r] += mask[r * w + c];
    }
    std::vector<bool> full(h);
    // Fullness is settled for all rows before any is cleared, so clearing does not spread from one
    // half-inked row to the next. In an area 200 wide, a row is full from 170 ink pixels and
    // half-inked from 100.
    for (std::uint64_t r = 0; r < h; ++r) full[r] = 100 * counts[r] >= 85 * w;
    for (std::uint64_t r = 0; r < h; ++r) {
      const bool beside_full = (r > 0 && full[r - 1]) || (r + 1 < h && full[r + 1]);
      if (full[r] || (2 * counts[r] >= w && beside_full)) {
        std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(r * w), w, 0);
      }
    }
  }
  // Columns are counted after the rows were cleared, so a removed underline no longer adds to
  // them. At a height of 50 a column needs 49 ink pixels; a letter filling only the caller's 40
  // rows stays, as the margin above and below is blank.
  for (std::uint64_t c = 0; c < w; ++c) {
    std::uint64_t count = 0;
    for (std::uint64_t r = 0; r < h; ++r) count += mask[r * w + c];
    if (100 * count >= 98 * h) {
      for (std::uint64_t r = 0; r < h; ++r) mask[r * w + c] = 0;
    }
  }
}

}  // namespace

std::uint32_t luminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // The weights add up to 1000, so white gives exactly 255 and the result can index a 256-entry
  // histogram. Fractions are dropped: pure green gives 149.
  return (299u * red + 587u * green + 114u * blue) / 1000u;
}

std::optional<InkAnalysis> ink_mask(const BgraView& picture, const PixelRect& rect) {
  // 1-2: the caller's box widened by a margin that follows the line's height.
  const std::uint64_t margin = std::max<std::uint64_t>(2, saturating_sub(rect.y1, rect.y0) / 8);
  // A box from row 100 to 140 gets a margin of 5 and becomes 95 to 145. The far edges are tested
  // against the largest integer before the margin is added, so a huge coordinate is clipped to the
  // picture rather than wrapping.
  const std::uint64_t X0 = saturating_sub(rect.x0, margin);
  const std::uint64_t Y0 = saturating_sub(rect.y0, margin);
  const std::uint64_t X1 = std::min(rect.x1 > UINT64_MAX - margin ? UINT64_MAX : rect.x1 + margin, picture.width);
  const std::uint64_t Y1 = std::min(rect.y1 > UINT64_MAX - margin ? UINT64_MAX : rect.y1 + margin, picture.height);
  const std::uint64_t w = saturating_sub(X1, X0);
  const std::uint64_t h = saturating_sub(Y1, Y0);
  // Also catches boxes far outside the picture, whose clipped size is 0.
  if (w < 2 || h < 2) return std::nullopt;

  // 3: luminance of the widened area and its histogram.
  std::vector<std::uint8_t> lum(w * h);
  std::array<std::uint64_t, 256> histogram{};
  std::uint32_t darkest = 255;
  std::uint32_t lightest = 0;
  for (std::uint64_t r = 0; r < h; ++r) {
    // Rows are packed without padding at 4 bytes per pixel, blue first, which is why red is read
    // at offset 2.
    const std::uint8_t* row = picture.pixels + ((Y0 + r) * picture.width + X0) * 4;
    for (std::uint64_t c = 0; c < w; ++c) {
      const std::uint32_t l = luminance(row[c * 4 + 2], row[c * 4 + 1], row[c * 4]);
      lum[r * w + c] = static_cast<std::uint8_t>(l);
      ++histogram[l];
      darkest = std::min(darkest, l);
      lightest = std::max(lightest, l);
    }
  }
  // Passing this test also means at least two luminances occur, so both classes of the threshold
  // hold pixels.
  if (lightest - darkest < kMinLuminanceRange) return std::nullopt;

  // 4-5: the threshold, and which side the paper is on, judged by the area's border.
  const std::uint32_t threshold = otsu_threshold(histogram, w * h);
  // The outermost pixels are mostly paper because of the margin, so their majority tells dark on
  // light from light on dark. Corners count twice, and a tie counts as light paper.
  std::uint64_t border_dark = 0;
  std::uint64_t border_light = 0;
  const auto count_border = [&](std::uint64_t c, std::uint64_t r) {
    (lum[r * w + c] <= threshold ? border_dark : border_light) += 1;
  };
  for (std::uint64_t c = 0; c < w; ++c) {
    count_border(c, 0);
    count_border(c, h - 1);
  }
  for (std::uint64_t r = 0; r < h; ++r) {
    count_border(0, r);
    count_border(w - 1, r);
  }
  const bool light_paper = border_light >= border_dark;

  // 6-7: the mask, without rules.
  std::vector<std::uint8_t> area(w * h);
  for (std::uint64_t i = 0; i < w * h; ++i) {
    area[i] = (light_paper ? lum[i] <= threshold : lum[i] > threshold) ? 1 : 0;
  }
  // Rules must go before components are formed: an underline touching several letters would join
  // them into one component with a single centre.
  clear_rules(area, w, h);

  // 8: ink whose centre lies outside the caller's box belongs to a neighbour.
  InkMask widened{std::move(area), w, h};
  // The components are gathered before the loop starts, so erasing one does not alter the others.
  // Each is kept or erased as a whole, so kept ink may reach beyond the caller's box.
  for (const InkComponent& component : ink_components(widened)) {
    // The centre of the component's bounding box in picture coordinates. Columns 3 to 6 cover 3.0
    // to 7.0, hence 4.5 plus half a pixel gives 5.0 before X0 is added.
    const float cx = static_cast<float>(component.min_column + component.max_column) * 0.5f + 0.5f +
                     static_cast<float>(X0);
    const float cy = static_cast<float>(component.min_row + component.max_row) * 0.5f + 0.5f +
                     static_cast<float>(Y0);
    // The far edges are exclusive, so a centre on the border between two adjoining boxes belongs
    // to just one of them.
    const bool inside = static_cast<float>(rect.x0) <= cx && cx < static_cast<float>(rect.x1) &&
                        static_cast<float>(rect.y0) <= cy && cy < static_cast<float>(rect.y1);
    if (!inside) {
      for (const std::uint64_t p : component.pixels) widened.pixels[p] = 0;
    }
  }

  // 9-11: the ink box, its mask and the baseline.
  std::uint64_t first_column = w, last_column = 0, first_row = h, last_row = 0;
  for (std::uint64_t r = 0; r < h; ++r) {
    for (std::uint64_t c = 0; c < w; ++c) {
      if (widened.pixels[r * w + c] == 0) continue;
      first_column = std::min(first_column, c);
      last_column = std::max(last_column, c);
      first_row = std::min(first_row, r);
      last_row = std::max(last_row, r);
    }
  }
  // first_row keeps its starting value only if no ink pixel survived.
  if (first_row == h) return std::nullopt;
  InkAnalysis analysis;
  analysis.left = X0 + first_column;
  analysis.top = Y0 + first_row;
  // Right and bottom are exclusive, so the width is right minus left.
  analysis.right = X0 + last_column + 1;
  analysis.bottom = Y0 + last_row + 1;
  analysis.mask = crop_mask(widened, {first_column, first_row, last_column + 1, last_row + 1});
  const auto baseline_row = find_baseline(analysis.mask);
  if (!baseline_row) return std::nullopt;
  // The helper counts from the top of the cropped mask, so the top is added to get a picture row.
  analysis.baseline = analysis.top + *baseline_row;

  // 12: what counts as clean paper, from the class means.
  double dark_sum = 0, dark_count = 0, light_sum = 0, light_count = 0;
  // The means cover the whole widened area, including rules and neighbouring ink that the mask has
  // dropped.
  for (std::uint32_t i = 0; i < 256; ++i) {
    if (i <= threshold) {
      dark_sum += static_cast<double>(i) * static_cast<double>(histogram[i]);
      dark_count += static_cast<double>(histogram[i]);
    } else {
      light_sum += static_cast<double>(i) * static_cast<double>(histogram[i]);
      light_count += static_cast<double>(histogram[i]);
    }
  }
  const float dark_mean = static_cast<float>(dark_sum) / static_cast<float>(dark_count > 0 ? dark_count : 1);
  const float light_mean = static_cast<float>(light_sum) / static_cast<float>(light_count > 0 ? light_count : 1);
  // The tolerance around the paper's mean. With means of 40 and 240 it is 50, so on light paper a
  // pixel outside the mask counts as paper from 190 up; soft letter edges, erased rules and
  // neighbouring ink mostly fall short of that.
  const float quarter = 0.25f * (light_mean - dark_mean);

  // 13-14: ink and paper samples.
  std::vector<std::uint32_t> ink_keys;
  std::vector<Rgb> paper_samples;
  for (std::uint64_t r = 0; r < h; ++r) {
    const std::uint8_t* row = picture.pixels + ((Y0 + r) * picture.width + X0) * 4;
    for (std::uint64_t c = 0; c < w; ++c) {
      const std::uint64_t x = X0 + c;
      const std::uint64_t y = Y0 + r;
      const Rgb colour{row[c * 4 + 2], row[c * 4 + 1], row[c * 4]};
      const std::uint32_t l = lum[r * w + c];
      const bool in_box = x >= analysis.left && x < analysis.right && y >= analysis.top && y < analysis.bottom;
      if (in_box && analysis.mask.at(x - analysis.left, y - analysis.top) == 1) {
        // Packs the luminance into the low byte and red, green and blue above it, so the colour
        // moves along with its sort key. Colour (20, 30, 40) has luminance 28 and becomes
        // 0x281E141C.
        ink_keys.push_back(l | (std::uint32_t{colour[0]} << 8) | (std::uint32_t{colour[1]} << 16) |
                           (std::uint32_t{colour[2]} << 24));
      } else if (light_paper ? static_cast<float>(l) >= light_mean - quarter
                             : static_cast<float>(l) <= dark_mean + quarter) {
        paper_samples.push_back(colour);
      }
    }
  }
  if (ink_keys.empty()) return std::nullopt;

  // 15: the ink colour from the quarter of samples farthest from the paper, so that the soft
  // edges of the letters do not pale it.
  std::stable_sort(ink_keys.begin(), ink_keys.end(), [light_paper](std::uint32_t a, std::uint32_t b) {
    return light_paper ? (a & 0xFF) < (b & 0xFF) : (a & 0xFF) > (b & 0xFF);
  });
  // Rounds up, so 10 samples leave 3 and a single one stays, and the median below has something to
  // work on.
  ink_keys.resize((ink_keys.size() + 3) / 4);
  analysis.ink = median_colour(colour_triples(ink_keys));

  // 16: the paper colour.
  if (paper_samples.empty()) {
    // median_colour needs at least one sample, so plain white or black stands in when nothing
    // qualified as paper.
    analysis.paper = light_paper ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
  } else {
    analysis.paper = median_colour(paper_samples);
  }
  return analysis;
}

// Copies a half-open rectangle into a new mask of that size. Parts of the rectangle beyond the
// source stay 0, so it may reach over the right and bottom edges.
InkMask crop_mask(const InkMask& mask, const PixelRect& rect) {
  InkMask cut;
  cut.width = saturating_sub(rect.x1, rect.x0);
  cut.height = saturating_sub(rect.y1, rect.y0);
  cut.pixels.assign(cut.width * cut.height, 0);
  for (std::uint64_t r = 0; r < cut.height; ++r) {
    const std::uint64_t y = rect.y0 + r;
    if (y >= mask.height) break;
    for (std::uint64_t c = 0; c < cut.width; ++c) {
      const std::uint64_t x = rect.x0 + c;
      if (x >= mask.width) break;
      cut.pixels[r * cut.width + c] = mask.pixels[y * mask.width + x];
    }
  }
  return cut;
}

// Groups ink pixels that touch by side or corner, using a flood fill with its own stack, so a
// large shape cannot exhaust the call stack. Components come in scan order of their first pixel,
// and their pixels are indices into the given mask.
std::vector<InkComponent> ink_components(const InkMask& mask) {
  std::vector<InkComponent> components;
  std::vector<std::uint8_t> taken(mask.pixels.size(), 0);
  std::vector<std::uint64_t> stack;
  for (std::uint64_t start = 0; start < mask.pixels.size(); ++start) {
    if (mask.pixels[start] == 0 || taken[start]) continue;
    InkComponent component;
    component.min_column = component.max_column = start % mask.width;
    component.min_row = component.max_row = start / mask.width;
    taken[start] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint64_t p = stack.back();
      stack.pop_back();
      component.pixels.push_back(p);
      const std::uint64_t column = p % mask.width;
      const std::uint64_t row = p / mask.width;
      component.min_column = std::min(component.min_column, column);
      component.max_column = std::max(component.max_column, column);
      component.min_row = std::min(component.min_row, row);
      component.max_row = std::max(component.max_row, row);
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
          // Row and column are unsigned, so a step up from row 0 or left from column 0 must be
          // skipped before it is computed.
          if ((dr < 0 && row == 0) || (dc < 0 && column == 0)) continue;
          // The cast turns -1 into the largest integer, and adding that wraps around to row - 1.
          const std::uint64_t r = row + static_cast<std::uint64_t>(static_cast<std::int64_t>(dr));
          const std::uint64_t c = column + static_cast<std::uint64_t>(static_cast<std::int64_t>(dc));
          if (r >= mask.height || c >= mask.width) continue;
          const std::uint64_t q = r * mask.width + c;
          if (mask.pixels[q] == 0 || taken[q]) continue;
          // Marked when pushed rather than when popped, so a pixel with several inked neighbours
          // enters the stack once.
          taken[q] = 1;
          stack.push_back(q);
        }
      }
    }
    components.push_back(std::move(component));
  }
  return components;
}

// Finds where the ink thins out most sharply in the lower half, which is where letters end and
// only descenders go on. The result is the row just below that edge. Row counts 5, 20, 18, 22, 4,
// 3 are tested from row 3; the largest drop, 22 to 4, gives 4.
std::optional<std::uint64_t> find_baseline(const InkMask& mask) {
  // The extra zero entry lets the drop below the last row be measured when ink reaches the bottom.
  std::vector<std::int64_t> counts(mask.height + 1, 0);
  std::optional<std::uint64_t> first;
  std::uint64_t end = 0;
  for (std::uint64_t r = 0; r < mask.height; ++r) {
    for (std::uint64_t c = 0; c < mask.width; ++c) counts[r] += mask.pixels[r * mask.width + c];
    if (counts[r] > 0) {
      if (!first) first = r;
      end = r + 1;
    }
  }
  if (!first) return std::nullopt;
  const std::uint64_t half = (end - *first) / 2;
  // For ink one row high the search starts just below it, since the loop reads the row above b and
  // must not step above the ink.
  const std::uint64_t mid = half == 0 ? *first + 1 : *first + half;
  std::uint64_t best_row = mid;
  std::int64_t best_drop = 0;
  bool any = false;
  for (std::uint64_t b = mid; b <= end; ++b) {
    const std::int64_t drop = counts[b - 1] - counts[b];
    // The first drop is taken even when negative, and of equal drops the lowest row wins.
    if (!any || drop >= best_drop) {
      best_drop = drop;
      best_row = b;
      any = true;
    }
  }
  return best_row;
}

// Undoes the packing of ink_mask's sample keys and discards the luminance byte.
std::vector<Rgb> colour_triples(const std::vector<std::uint32_t>& keys) {
  std::vector<Rgb> colours;
  colours.reserve(keys.size());
  for (const std::uint32_t key : keys) {
    colours.push_back({static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key >> 16),
                       static_cast<std::uint8_t>(key >> 24)});
  }
  return colours;
}

// Takes the median of each channel on its own, so the result may be a colour that no sample has,
// but a few outliers hardly move it. The list must not be empty.
Rgb median_colour(const std::vector<Rgb>& colours) {
  Rgb median{};
  std::vector<std::uint8_t> channel(colours.size());
  for (std::size_t k = 0; k < 3; ++k) {
    for (std::size_t i = 0; i < colours.size(); ++i) channel[i] = colours[i][k];
    const auto middle = channel.begin() + static_cast<std::ptrdiff_t>(channel.size() / 2);
    // Puts only the middle element in its sorted place, which is cheaper than a full sort. For an
    // even count it is the upper of the two middle values: 10, 20, 30, 40 gives 30.
    std::nth_element(channel.begin(), middle, channel.end());
    median[k] = *middle;
  }
  return median;
}

}  // namespace pdf_engine
