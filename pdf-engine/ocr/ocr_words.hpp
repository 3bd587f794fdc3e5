#pragma once
// Recognised words of a scan and the lookups picking needs: the words inside a box, the run
// of words a click lands on, and the splits of a line at wide gaps.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster/ink_analysis.hpp"

namespace pdf_engine {

// One recognised word; its box in pixels of the recognised picture, y downwards.
struct OcrWord {
  std::string text;
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  bool operator==(const OcrWord&) const = default;
};

// The words of one line; never empty. A run (words without a wide gap) has the same form.
using OcrLine = std::vector<OcrWord>;

// Copies of the words whose centre lies in `rect` (x1, y1 exclusive), each line's words by
// `left`, the lines by the top of their first word; lines left empty are dropped.
std::vector<OcrLine> ocr_words_in_rect(const std::vector<OcrLine>& lines, const PixelRect& rect);

// The run containing the word closest to (x, y); empty when every word is too far away.
std::optional<OcrLine> hit_test_char(const std::vector<OcrLine>& lines, float x, float y);

// The words of one line split into runs at gaps wider than 1.2 median word heights, from the left.
std::vector<OcrLine> merge_rows(const OcrLine& words);

// The texts joined with one space.
std::string collect_ocr_boxes(const OcrLine& words);

}  // namespace pdf_engine
