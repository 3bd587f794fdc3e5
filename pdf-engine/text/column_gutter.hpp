#pragma once
// Column gutters near a clicked line: a gap the neighbouring lines leave open at the same place
// is the space between two columns, not between two words, however narrow it is.

#include <vector>

#include "text/text_runs.hpp"

namespace pdf_engine {

class ColumnGutters {
 public:
  // Reads the lines within four sizes of the clicked run's baseline, above and below it.
  ColumnGutters(const std::vector<TextRun>& runs, const TextRun& clicked);

  // True when the gap from x = left to x = right on the clicked line is a gutter: at least two
  // neighbouring lines leave it open, more of them than run across it, words stand beside it on
  // both sides (on the same lines or not), and what they all leave open is at least half the
  // clicked size wide.
  bool is_gutter(float left, float right) const;

 private:
  std::vector<std::vector<const TextRun*>> lines_;  // each left to right
  float size_ = 0;
};

}  // namespace pdf_engine
