#pragma once
// Recognised lines measured on the rendered pixels: their true ink box, baseline and colours,
// and the block lines of a picked block in page coordinates.

#include <string>
#include <vector>

#include "ocr/ocr_words.hpp"
#include "raster/ink_analysis.hpp"
#include "raster/page_render.hpp"
#include "records/picked_text.hpp"

namespace pdf_engine {

struct MeasuredLine {
  std::string text;  // the words joined with single spaces, untrimmed
  InkAnalysis analysis;
};

// One measured line per input line, in order; lines without analysable ink or with blank text
// are left out.
std::vector<MeasuredLine> measure_ocr_lines(const std::vector<OcrLine>& lines, const BgraView& picture);

// The block lines of the measured lines in page points, through the region's scale, offsets and
// visible box; each line's size is `size_factor` times its ink height above the baseline.
std::vector<app_core::BlockLine> ocr_block_lines(const std::vector<MeasuredLine>& lines,
                                                 const RegionPicture& region, float size_factor);

}  // namespace pdf_engine
