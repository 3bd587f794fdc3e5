/*
 * Plans, applies and judges the change of one word on a scanned line. The plan comes from the
 * source page, and its word indexes tie everything together: the block's new texts are made from
 * it, the words are pictured before the edit, and the same places are pictured again afterwards
 * and compared. pictures_of_words therefore has to run before the edit and judge_kept_words after
 * it, both with the same plan.
 */
#include "bench/kept_words_edit.hpp"

#include <algorithm>
#include <cctype>

namespace pdf_engine::testing {

namespace {

// Pictures from before and after are compared pixel by pixel, so both are drawn at this one scale.
constexpr float kScale = 4.0f;
constexpr std::size_t kShortestWord = 3;

// Counts bytes. The cast is needed because isalpha is undefined for negative values, which bytes
// outside ASCII can be as plain char.
std::size_t letters_in(const std::string& word) {
  return static_cast<std::size_t>(
      std::count_if(word.begin(), word.end(), [](unsigned char c) { return std::isalpha(c) != 0; }));
}

}  // namespace

std::optional<OneWordPlan> one_word_plan(const ReadPage& page, const ReadLine& line) {
  // mutool measures from the top; pdftotext's words here from the bottom.
  const float top = page.height - static_cast<float>(line.top);
  // On a page 792 high, a line from 100 to 112 below the top becomes the band from 680 to 692
  // above the bottom.
  const float bottom = page.height - static_cast<float>(line.bottom);
  OneWordPlan plan;
  for (const ReadWord& word : words_on_band(page, bottom, top)) {
    // Another column can have words at the same height; the line's own left and right edges keep
    // them out, with one point of slack between the two tools' measurements.
    if (word.left >= line.left - 1 && word.right <= line.right + 1) plan.words.push_back(word);
  }
  if (plan.words.size() < 3) return std::nullopt;
  // 0 can stand for "none yet" because the first word is never a candidate, nor is the last: the
  // later steps read the neighbours at changed - 1 and changed + 1. Of equally long words the
  // first wins.
  std::size_t longest = 0;
  for (std::size_t i = 1; i + 1 < plan.words.size(); ++i) {
    if (longest == 0 || letters_in(plan.words[i].text) > letters_in(plan.words[longest].text)) longest = i;
  }
  const std::string& word = plan.words[longest].text;
  // Each byte has to be a letter, so "word," or "don't" gives no plan, and turning the bytes
  // around cannot tear a character apart.
  if (letters_in(word) < kShortestWord || letters_in(word) != word.size()) return std::nullopt;
  plan.changed = longest;
  plan.new_word = std::string(word.rbegin(), word.rend());
  // A word such as "level" reads the same both ways and would leave nothing to judge.
  if (plan.new_word == word) return std::nullopt;
  return plan;
}

std::optional<std::vector<std::string>> texts_with_word_changed(const app_core::Block& block, const OneWordPlan& plan) {
  const std::string& old_word = plan.words[plan.changed].text;
  std::vector<std::string> texts;
  bool changed = false;
  for (const app_core::BlockLine& line : block.lines) {
    std::vector<std::string> words = words_of(line.text);
    bool here = false;
    // The word among the same neighbours as on the source line.
    for (std::size_t i = 1; i + 1 < words.size() && !changed; ++i) {
      if (words[i] == old_word && words[i - 1] == plan.words[plan.changed - 1].text &&
          words[i + 1] == plan.words[plan.changed + 1].text) {
        words[i] = plan.new_word;
        changed = here = true;
      }
    }
    if (!here) {
      texts.push_back(line.text);
      continue;
    }
    std::string text;
    // The changed line is joined again with single blanks from what words_of returned; the other
    // lines keep their text as it was.
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    texts.push_back(text);
  }
  if (!changed) return std::nullopt;
  return texts;
}

std::vector<RegionPicture> pictures_of_words(const Document& document, const OneWordPlan& plan) {
  std::vector<RegionPicture> pictures;
  for (const ReadWord& word : plan.words) pictures.push_back(word_picture(document, word, kScale));
  return pictures;
}

KeptWordsFigures judge_kept_words(const Document& document, const OneWordPlan& plan,
                                  const std::vector<RegionPicture>& before) {
  KeptWordsFigures figures;
  std::vector<float> kept_strokes;
  for (std::size_t i = 0; i < plan.words.size(); ++i) {
    if (i == plan.changed) continue;
    const RegionPicture after = word_picture(document, plan.words[i], kScale);
    const std::uint64_t changed = changed_pixels(before[i], after);
    ++figures.kept;
    figures.kept_changed += changed > 0;
    figures.pixels += changed;
    if (const auto stroke = ink_stroke(before[i])) kept_strokes.push_back(*stroke);
  }
  const auto replaced = ink_stroke(before[plan.changed]);
  // The new word is as long as the old one give or take its kerning: all of the room between
  // the words beside it is looked at, so none of its ink is missed.
  ReadWord room = plan.words[plan.changed];
  // Half a point is left free on both sides to keep the neighbours' ink out: between words ending
  // at 100 and starting at 140, the room is 100.5 to 139.5.
  room.left = plan.words[plan.changed - 1].right + 0.5f;
  room.right = plan.words[plan.changed + 1].left - 0.5f;
  const auto drawn = ink_stroke(word_picture(document, room, kScale));
  figures.new_stroke = drawn.value_or(0);
  figures.replaced_stroke = replaced.value_or(0);
  // Without ink in either picture the answer stays empty, which is different from a stroke that
  // does not match.
  if (replaced && drawn) figures.stroke_as_replaced = same_stroke(*drawn, *replaced);
  if (drawn && !kept_strokes.empty()) {
    std::sort(kept_strokes.begin(), kept_strokes.end());
    // With an even number this is the upper of the two middle strokes, the third of four.
    figures.neighbours_stroke = kept_strokes[kept_strokes.size() / 2];
    figures.stroke_as_neighbours = same_stroke(*drawn, figures.neighbours_stroke);
  }
  return figures;
}

}  // namespace pdf_engine::testing
