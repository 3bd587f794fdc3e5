#include "replace/scanned_words.hpp"

#include <algorithm>
#include <cmath>

namespace pdf_engine {

namespace {

// Specks of scanner noise are smaller than any mark of text (a full stop of small print
// still covers a few pixels each way).
constexpr std::size_t kLargestSpeck = 4;
// The narrowest gap between words, against the line's height, and how much wider than every
// gap inside a word it must be.
constexpr float kMinWordGapOfHeight = 0.08f;
constexpr float kWordGapOverLetterGap = 1.5f;
// A word of this many characters or more is as wide per character as the others, within this
// factor: else the gaps picked are not the line's blanks.
constexpr std::size_t kCharactersToJudgeWidth = 3;
constexpr float kWidthPerCharacterSpread = 3.0f;

struct Run {
  std::uint64_t first = 0;  // columns of the mask, last exclusive
  std::uint64_t last = 0;
};

InkMask without_specks(const InkMask& mask) {
  InkMask clean = mask;
  for (const InkComponent& piece : ink_components(mask)) {
    if (piece.pixels.size() > kLargestSpeck) continue;
    for (const std::uint64_t at : piece.pixels) clean.pixels[at] = 0;
  }
  return clean;
}

std::vector<Run> ink_runs(const InkMask& mask) {
  std::vector<Run> runs;
  bool open = false;
  for (std::uint64_t x = 0; x < mask.width; ++x) {
    bool ink = false;
    for (std::uint64_t y = 0; y < mask.height && !ink; ++y) ink = mask.at(x, y) != 0;
    if (ink && !open) runs.push_back({x, x + 1});
    if (ink) runs.back().last = x + 1;
    open = ink;
  }
  return runs;
}

// Which gaps (gap i lies after run i) part words: the widest count - 1 of them, when they are
// plainly wider than every other.
std::optional<std::vector<bool>> word_gaps(const std::vector<Run>& runs, std::size_t count, float line_height) {
  if (runs.size() < count || count == 0) return std::nullopt;
  const std::size_t gaps = runs.size() - 1;
  std::vector<std::size_t> order(gaps);
  for (std::size_t i = 0; i < gaps; ++i) order[i] = i;
  const auto width = [&](std::size_t i) { return static_cast<float>(runs[i + 1].first - runs[i].last); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return width(a) > width(b); });
  std::vector<bool> parting(gaps, false);
  for (std::size_t k = 0; k + 1 < count; ++k) parting[order[k]] = true;
  if (count >= 2) {
    const float narrowest_parting = width(order[count - 2]);
    if (narrowest_parting < kMinWordGapOfHeight * line_height) return std::nullopt;
    if (count - 1 < gaps && narrowest_parting < kWordGapOverLetterGap * width(order[count - 1])) return std::nullopt;
  }
  return parting;
}

bool widths_agree(const std::vector<Run>& words, const std::vector<std::size_t>& characters) {
  std::vector<float> per_character;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (characters[i] >= kCharactersToJudgeWidth) {
      per_character.push_back(static_cast<float>(words[i].last - words[i].first) / static_cast<float>(characters[i]));
    }
  }
  if (per_character.size() < 2) return true;
  std::vector<float> sorted = per_character;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const float median = sorted[sorted.size() / 2];
  return std::all_of(per_character.begin(), per_character.end(), [&](float value) {
    return value <= median * kWidthPerCharacterSpread && value * kWidthPerCharacterSpread >= median;
  });
}

}  // namespace

std::optional<std::vector<ScannedWord>> scanned_words(const RegionPicture& picture, const PageRect& rect,
                                                      const std::vector<std::size_t>& characters) {
  const std::size_t count = characters.size();
  if (count == 0 || picture.scale <= 0 || picture.width == 0 || picture.height == 0) return std::nullopt;
  const auto column_of = [&](float x) { return picture.scale * (x - picture.box_left) - picture.origin_x; };
  const auto row_of = [&](float y) { return picture.scale * (picture.box_top - y) - picture.origin_y; };
  const auto clamp_to = [](float value, std::uint64_t limit) {
    if (!std::isfinite(value)) return std::uint64_t{0};
    return static_cast<std::uint64_t>(std::clamp(value, 0.0f, static_cast<float>(limit)));
  };
  const PixelRect box{clamp_to(std::floor(column_of(rect.left)), picture.width),
                      clamp_to(std::floor(row_of(rect.top)), picture.height),
                      clamp_to(std::ceil(column_of(rect.right)), picture.width),
                      clamp_to(std::ceil(row_of(rect.bottom)), picture.height)};
  if (box.x1 <= box.x0 + 1 || box.y1 <= box.y0 + 1) return std::nullopt;
  const auto analysis = ink_mask(bgra_view(picture), box);
  if (!analysis) return std::nullopt;
  const InkMask ink = without_specks(analysis->mask);
  const std::vector<Run> runs = ink_runs(ink);
  const auto parting = word_gaps(runs, count, static_cast<float>(box.y1 - box.y0));
  if (!parting) return std::nullopt;

  std::vector<Run> words{runs.front()};
  for (std::size_t i = 1; i < runs.size(); ++i) {
    if ((*parting)[i - 1]) {
      words.push_back(runs[i]);
    } else {
      words.back().last = runs[i].last;
    }
  }
  if (words.size() != count || !widths_agree(words, characters)) return std::nullopt;

  const auto page_x = [&](std::uint64_t column) {
    return picture.box_left + (picture.origin_x + static_cast<float>(analysis->left + column)) / picture.scale;
  };
  std::vector<ScannedWord> out;
  out.reserve(count);
  for (const Run& word : words) {
    out.push_back({page_x(word.first), page_x(word.last), crop_mask(ink, {word.first, 0, word.last, ink.height})});
  }
  return out;
}

}  // namespace pdf_engine
