#include "replace/line_spacing.hpp"

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "fonts/unicode_text.hpp"
#include "text/text_lines.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {

namespace {

std::size_t visible_characters(const std::string& text) {
  std::size_t count = 0;
  for (char32_t c : utf8_code_points(text)) count += is_unicode_white_space(c) ? 0 : 1;
  return count;
}

// The value with the most weight; between equal weights the smaller in size.
float heaviest(const std::vector<std::pair<float, std::size_t>>& tally) {
  float best = 0;
  std::size_t best_weight = 0;
  for (const auto& [value, weight] : tally) {
    if (weight > best_weight || (weight == best_weight && std::fabs(value) < std::fabs(best))) {
      best = value;
      best_weight = weight;
    }
  }
  return best;
}

void add(std::vector<std::pair<float, std::size_t>>& tally, float value, std::size_t weight) {
  for (auto& entry : tally) {
    if (entry.first == value) {
      entry.second += weight;
      return;
    }
  }
  tally.emplace_back(value, weight);
}

// A gap this wide (in em) between two objects of a line stands for a blank, not a kern.
constexpr float kWordGapEm = 0.15f;

// Measured between the ends of the objects' advances, not their ink, which side bearings shift.
float blank_move_em(const PdfiumCalls& library, FPDF_PAGE page, std::span<const TextRun> runs) {
  std::vector<float> gaps;
  std::optional<float> previous_end;
  float previous_em = 0;
  for (const TextRun& run : runs) {
    if (is_blank(run.text)) continue;
    for (char32_t c : utf8_code_points(run.text))
      if (is_unicode_white_space(c)) return 0;  // the line draws its blanks
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, static_cast<int>(run.object));
    FS_POINTF start{}, end{};
    if (object == nullptr || !library.FPDFTextObj_GetAdvanceSpan(object, &start, &end)) return 0;
    if (previous_end && previous_em > 0) {
      const float gap = (start.x - *previous_end) / previous_em;
      if (gap >= kWordGapEm) gaps.push_back(gap);
    }
    previous_end = end.x;
    previous_em = std::fabs(run.size);
  }
  if (gaps.size() == 1) return gaps.front();
  return median_value(std::move(gaps)).value_or(0.0f);
}

}  // namespace

TextSpacing line_spacing(const PdfiumCalls& library, FPDF_PAGE page, std::span<const TextRun> runs) {
  std::vector<std::pair<float, std::size_t>> letters, words;
  for (const TextRun& run : runs) {
    const std::size_t weight = visible_characters(run.text);
    if (weight == 0) continue;
    float letter = 0, word = 0;
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, static_cast<int>(run.object));
    if (object == nullptr || !library.FolvaneTextObj_GetSpacing(object, &letter, &word) || !std::isfinite(letter) ||
        !std::isfinite(word)) {
      letter = word = 0;
    }
    add(letters, letter, weight);
    add(words, word, weight);
  }
  return TextSpacing{heaviest(letters), heaviest(words), blank_move_em(library, page, runs)};
}

}  // namespace pdf_engine
