#pragma once
// An edited page judged where its reader looks: pdftotext -bbox's words inside the edited band
// read the new text word for word (compatibility-composed), no two of them print over each
// other, and none stands outside the page's visible box.

#include <filesystem>
#include <string>
#include <vector>

#include "records/picked_text.hpp"

namespace pdf_engine::testing {

// One word as pdftotext places it, in points from the visible box's lower-left corner (y up).
struct ReadWord {
  std::string text;
  float left = 0, bottom = 0, right = 0, top = 0;
};

struct ReadPage {
  float width = 0, height = 0;
  std::vector<ReadWord> words;
};

// Page `page` (from 0) of the file as `pdftotext -bbox` reads it; empty when it cannot.
ReadPage pdftotext_words(const std::filesystem::path& pdf, int page);

struct LineReading {
  bool reads_typed = true;  // every edited line's words, and the texts set below them, as typed
  bool words_overlap = false;
  bool outside_page = false;  // a word in the band stands beyond the visible box
  std::string problem;        // what was wrong, for a test's message
};

// `block` as the pick gave it (visible-box coordinates), `texts` as they were typed.
// `past_edge_noted`: the reply said the new text runs past the page's edge, so only words that
// are not the new text's may not stand beyond it.
LineReading judge_edited_lines(const ReadPage& page, const app_core::Block& block, const std::vector<std::string>& texts,
                               bool past_edge_noted = false);

// The page with the pieces of a word pdftotext read apart (a change of font or size inside the
// word) joined where they touch on one line: a blank that leaves no gap then reads as none.
ReadPage with_touching_pieces_joined(ReadPage page);

// The page without the words that stand exactly where they stood in `before` on the block's lines:
// the old words a cover hides (pdftotext reads them beneath the new ones).
ReadPage without_covered_words(ReadPage page, const ReadPage& before, const app_core::Block& block);

}  // namespace pdf_engine::testing
