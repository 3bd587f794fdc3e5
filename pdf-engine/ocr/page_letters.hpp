#pragma once
// Letters cut out of a page picture: for one run of recognised words whose ink has been
// analysed, each letter's coverage picture with its place, baseline and colour, paired with
// the character it shows. Text set "in letters of the page" is drawn from these.

#include <cstdint>
#include <vector>

#include "ocr/ocr_words.hpp"
#include "raster/ink_analysis.hpp"

namespace pdf_engine {

struct PageLetter {
  char32_t character = 0;
  std::vector<std::uint8_t> coverage;  // width * height, rows from the top; 0 paper, 255 full ink
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t ascent = 0;  // rows from the top of the box to the baseline
  std::uint64_t left = 0;    // picture column of the box's first column
  std::uint64_t baseline = 0;  // picture row of the baseline
  std::uint64_t ink_height = 0;  // highest to lowest ink row, both counted
  Rgb colour{};
  // Which run of the page's reading it was cut from (numbered by whoever cuts the page): the
  // letters of one run share its line and size.
  std::uint32_t run = 0;
};

// The letters of `words` (one run, in reading order) whose ink `analysis` measured in
// `picture`: word by word, left to right within a word. A word whose non-space characters do
// not pair one to one with its groups of ink gives none, unless they pair once each run of f
// and the letter after it that type joins into one glyph (fi, fl, ff, ffi, ffl) counts as one
// group, which then gives no letter, or unless letters that touch on the scan explain it: a
// group wider than every single letter beside it is then cut into the characters its width
// holds, or unless a letter the scan broke apart explains it: two neighbouring groups whose
// joined width clearly agrees with their character's, one of them too narrow to be a letter,
// are then one letter. Too little contrast gives none at all.
std::vector<PageLetter> ink_boxes_by_row(const BgraView& picture, const InkAnalysis& analysis,
                                         const OcrLine& words);

}  // namespace pdf_engine
