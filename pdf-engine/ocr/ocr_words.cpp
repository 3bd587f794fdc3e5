/*
 * Answers where recognised words lie, using only their boxes. A box pick filters words by centre,
 * while a click first finds the nearest word and then returns the run around it, which the gap
 * splitting works out from that word's line. Inputs are left as they are, and results are copies.
 */
#include "ocr/ocr_words.hpp"

#include <algorithm>
#include <cmath>

#include "raster/float_order.hpp"

namespace pdf_engine {

namespace {

void sort_by_left(OcrLine& words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const OcrWord& a, const OcrWord& b) { return total_order_less(a.left, b.left); });
}

// At least one pixel, so flat or inverted boxes still have a tolerance for clicks and gaps.
float word_height(const OcrWord& word) { return std::fmax(word.bottom - word.top, 1.0f); }

}  // namespace

std::vector<OcrLine> ocr_words_in_rect(const std::vector<OcrLine>& lines, const PixelRect& rect) {
  const auto x0 = static_cast<float>(rect.x0);
  const auto y0 = static_cast<float>(rect.y0);
  const auto x1 = static_cast<float>(rect.x1);
  const auto y1 = static_cast<float>(rect.y1);
  std::vector<OcrLine> kept;
  for (const OcrLine& line : lines) {
    OcrLine inside;
    for (const OcrWord& word : line) {
      // The centre alone decides, so a word across the edge is taken whole or not at all.
      const float cx = (word.left + word.right) * 0.5f;
      const float cy = (word.top + word.bottom) * 0.5f;
      if (x0 <= cx && cx < x1 && y0 <= cy && cy < y1) inside.push_back(word);
    }
    if (inside.empty()) continue;
    // This must come before the lines are sorted, as that reads each line's first word.
    sort_by_left(inside);
    kept.push_back(std::move(inside));
  }
  std::stable_sort(kept.begin(), kept.end(), [](const OcrLine& a, const OcrLine& b) {
    return total_order_less(a.front().top, b.front().top);
  });
  return kept;
}

std::optional<OcrLine> hit_test_char(const std::vector<OcrLine>& lines, float x, float y) {
  const OcrLine* best_line = nullptr;
  const OcrWord* best_word = nullptr;
  float best_score = 0;
  for (const OcrLine& line : lines) {
    for (const OcrWord& word : line) {
      const float h = word_height(word);
      // A word 10 high at top 0 accepts y from -3 to 13.
      if (!(word.top - 0.3f * h <= y && y <= word.bottom + 0.3f * h)) continue;
      const float d = std::fmax(std::fmax(word.left - x, x - word.right), 0.0f);
      if (d > h) continue;
      // Sideways distance counts in full, vertical distance from the centre by half: 5 to the side
      // and 3 off centre score 6.5.
      const float score = std::fabs(y - (word.top + word.bottom) * 0.5f) * 0.5f + d;
      // Strictly less, so the earlier word keeps a tie.
      if (best_word == nullptr || score < best_score) {
        best_line = &line;
        best_word = &word;
        best_score = score;
      }
    }
  }
  if (best_word == nullptr) return std::nullopt;
  for (OcrLine& run : merge_rows(*best_line)) {
    // The runs hold copies, so the word is found by value, not by address.
    if (std::find(run.begin(), run.end(), *best_word) != run.end()) return std::move(run);
  }
  return std::nullopt;
}

std::vector<OcrLine> merge_rows(const OcrLine& words) {
  if (words.empty()) return {};
  OcrLine sorted = words;
  sort_by_left(sorted);
  std::vector<float> heights;
  heights.reserve(sorted.size());
  for (const OcrWord& word : sorted) heights.push_back(word_height(word));
  std::stable_sort(heights.begin(), heights.end(), total_order_less);
  // The upper middle for an even count: heights 10 and 20 give 20.
  const float median = heights[heights.size() / 2];

  std::vector<OcrLine> runs;
  for (OcrWord& word : sorted) {
    // The gap runs from the word last added to the run. Overlapping words have a negative gap and
    // join.
    if (!runs.empty() && word.left - runs.back().back().right <= 1.2f * median) {
      runs.back().push_back(std::move(word));
    } else {
      runs.push_back({std::move(word)});
    }
  }
  return runs;
}

std::string collect_ocr_boxes(const OcrLine& words) {
  std::string text;
  for (const OcrWord& word : words) {
    // Compares addresses, not texts, so a word repeating the first one still gets its space.
    if (&word != &words.front()) text += ' ';
    text += word.text;
  }
  return text;
}

}  // namespace pdf_engine
