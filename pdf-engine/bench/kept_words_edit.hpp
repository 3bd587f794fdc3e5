#pragma once
// The scanned-page harness's one-word edit: the longest word inside a line turned around (its
// own letters, about its own width), every other word left alone; judged by the pixels of the
// words left alone (none may change) and by the new word's stroke against the replaced word's
// and its neighbours' (within 15 %).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testing/kept_words_measure.hpp"
#include "testing/ocr_test_pages.hpp"

namespace pdf_engine::testing {

struct OneWordPlan {
  std::vector<ReadWord> words;  // the source line's words as pdftotext reads them, left to right
  std::size_t changed = 0;      // which of them changes
  std::string new_word;
};

// A line of at least three words whose middle words hold one of three letters or more; none
// otherwise. `page` is the source page as pdftotext reads it, `line` as mutool reads it.
std::optional<OneWordPlan> one_word_plan(const ReadPage& page, const ReadLine& line);

// The block's texts with the changed word replaced on the line that holds it; none when the
// recogniser read the word otherwise.
std::optional<std::vector<std::string>> texts_with_word_changed(const app_core::Block& block, const OneWordPlan& plan);

// The line's words before the edit, and their judgement after it.
std::vector<RegionPicture> pictures_of_words(const Document& document, const OneWordPlan& plan);
struct KeptWordsFigures {
  std::size_t kept = 0;          // words left alone
  std::size_t kept_changed = 0;  // of those, words with a changed pixel
  std::uint64_t pixels = 0;      // changed pixels over all of them
  std::optional<bool> stroke_as_replaced;    // the new word's stroke within 15 % of the old word's
  std::optional<bool> stroke_as_neighbours;  // ... of the middle stroke of the words left alone
  // The strokes themselves, in pixels at 4 to the point (0 where there is no ink).
  float new_stroke = 0, replaced_stroke = 0, neighbours_stroke = 0;
};
KeptWordsFigures judge_kept_words(const Document& document, const OneWordPlan& plan,
                                  const std::vector<RegionPicture>& before);

}  // namespace pdf_engine::testing
