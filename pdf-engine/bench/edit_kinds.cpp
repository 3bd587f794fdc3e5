#include "edit_kinds.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <utility>

#include "fonts/unicode_text.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::bench {

namespace {

// Where the line's longest word starts and how many characters it has (the first of equals).
std::pair<size_t, size_t> longest_word(const std::u32string& points) {
  size_t best = 0, best_length = 0;
  for (size_t i = 0; i < points.size();) {
    if (is_unicode_white_space(points[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < points.size() && !is_unicode_white_space(points[end])) ++end;
    if (end - i > best_length) best = i, best_length = end - i;
    i = end;
  }
  return {best, best_length};
}

// The same characters in another order, as an edit of one word: the line's longest word turned
// around (or, when it reads the same backwards, moved round by one letter).
std::string in_font_variant(const std::string& text) {
  std::u32string points = utf8_code_points(text);
  const auto [best, best_length] = longest_word(points);
  auto first = points.begin() + best, last = first + best_length;
  std::u32string word(first, last), turned(word.rbegin(), word.rend());
  if (turned == word && word.size() > 1) std::rotate(turned.begin(), turned.begin() + 1, turned.end());
  std::copy(turned.begin(), turned.end(), first);
  return utf8_from_code_points(points);
}

// Characters the font lacks as an edit that fits where the old text stood: the line's longest
// word replaced by as many characters from "Ωж☃". Words added to a line that ends at a column's
// edge ask for room no editor has; this edit asks only for about the word's own.
std::string lacking_fit_variant(const std::string& text) {
  static constexpr std::u32string_view kLacking = U"\u03a9\u0436\u2603";
  std::u32string points = utf8_code_points(text);
  const auto [best, best_length] = longest_word(points);
  for (size_t k = 0; k < best_length; ++k) points[best + k] = kLacking[k % kLacking.size()];
  return utf8_from_code_points(points);
}

std::string with_lacking_words(const std::string& text) { return text + " \u03a9\u0436\u2603"; }

// The line's words in reverse order, one blank between them.
std::string words_reversed(const std::string& text) {
  std::vector<std::string> words;
  std::u32string word;
  for (char32_t c : utf8_code_points(text)) {
    if (!is_unicode_white_space(c)) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(utf8_from_code_points(word));
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(utf8_from_code_points(word));
  std::string out;
  for (auto it = words.rbegin(); it != words.rend(); ++it) out += (out.empty() ? "" : " ") + *it;
  return out;
}

}  // namespace

const std::vector<EditKind>& edit_kinds() {
  static const std::vector<EditKind> kinds = {
      {"in-font", false, in_font_variant},         // the longest word turned around
      {"lacking", false, with_lacking_words},      // "Ωж☃" added after the line
      {"lacking-fit", false, lacking_fit_variant},  // the longest word replaced by "Ωж☃..."
      {"reversed", true, words_reversed},
      {"foreign-word", true, lacking_fit_variant},
  };
  return kinds;
}

const EditKind* edit_kind(std::string_view name) {
  for (const EditKind& kind : edit_kinds())
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string squeezed(std::string_view text) {
  std::u32string out;
  for (char32_t c : utf8_code_points(text))
    if (!is_unicode_white_space(c)) out.push_back(c);
  return utf8_from_code_points(out);
}

// NFKC, so ligatures read as their letters and a letter with a combining accent as one character
// either way.
std::string comparable(std::string_view text) { return compatibility_composed(text); }

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::u32string word;
  auto flush = [&] {
    if (word.size() > 1 && (word.back() == U'-' || word.back() == U'\u00ad') && u_isalpha(static_cast<UChar32>(word[word.size() - 2])))
      word.pop_back();
    if (!word.empty()) words.push_back(utf8_from_code_points(word));
    word.clear();
  };
  for (char32_t c : utf8_code_points(comparable(line))) {
    if (is_unicode_white_space(c)) flush();
    else word.push_back(c);
  }
  flush();
  return words;
}

}  // namespace pdf_engine::bench
