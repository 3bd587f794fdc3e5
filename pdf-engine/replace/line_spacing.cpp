#include "replace/line_spacing.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

#include "fonts/unicode_text.hpp"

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
  return TextSpacing{heaviest(letters), heaviest(words)};
}

}  // namespace pdf_engine
