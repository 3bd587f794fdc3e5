#include "testing/line_read_back.hpp"

#include <algorithm>
#include <cmath>
#include <regex>
#include <utility>

#include "fonts/unicode_text.hpp"
#include "replace/block_over.hpp"
#include "replace/edit_band.hpp"
#include "testing/engine_fixture.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::testing {

namespace {

std::string from_xml(std::string text) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), plain);
  }
  return text;
}

// The words of a typed text, compatibility-composed.
std::vector<std::string> typed_words(const std::string& text) {
  std::vector<std::string> words;
  std::u32string word;
  for (char32_t c : utf8_code_points(compatibility_composed(text))) {
    if (is_unicode_white_space(c)) {
      if (!word.empty()) words.push_back(utf8_from_code_points(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(utf8_from_code_points(word));
  return words;
}

// The words whose middle lies between `low` and `high`, left to right.
std::vector<const ReadWord*> words_between(const ReadPage& page, float low, float high) {
  std::vector<const ReadWord*> row;
  for (const ReadWord& w : page.words) {
    const float middle = (w.bottom + w.top) / 2;
    if (middle >= low && middle <= high) row.push_back(&w);
  }
  std::stable_sort(row.begin(), row.end(), [](const ReadWord* a, const ReadWord* b) { return a->left < b->left; });
  return row;
}

std::string joined(const std::vector<const ReadWord*>& row) {
  std::string out;
  for (const ReadWord* w : row) out += (out.empty() ? "" : " ") + w->text;
  return out;
}

// The typed words stand in the row one after another. When the text runs past the page's edge
// (and the reply said so), pdftotext stops at the edge: the row may begin inside the typed words,
// its first word the end of a typed one (past the left edge), or end inside them, its last word
// the start of one (past the right edge). A word cut so reaches that edge, within its height: a
// typed word missing inside the page is no cut. Only new words may be cut off: the note speaks of
// the changed text, not of the line's own words (`old`) carried off the page with it.
bool row_reads(const std::vector<const ReadWord*>& row, const std::vector<std::string>& words,
               const std::vector<std::string>& old, bool cut_at_edge, float page_width) {
  if (words.empty()) return true;
  std::vector<std::string> read;
  std::vector<const ReadWord*> from;  // the reader's word each part of `read` is in
  for (const ReadWord* w : row) {
    for (std::string& part : typed_words(w->text)) read.push_back(std::move(part)), from.push_back(w);
  }
  if (std::search(read.begin(), read.end(), words.begin(), words.end()) != read.end()) return true;
  if (!cut_at_edge || read.empty()) return false;
  auto at_left = [&](std::size_t k) { return from[k]->left < from[k]->top - from[k]->bottom; };
  auto at_right = [&](std::size_t k) { return from[k]->right > page_width - (from[k]->top - from[k]->bottom); };
  // None of the typed words from `a` up to (not including) `b` is a word of the line as it was.
  auto all_new = [&](std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b && i < words.size(); ++i)
      if (std::find(old.begin(), old.end(), words[i]) != old.end()) return false;
    return true;
  };
  for (std::size_t first = 0; first < words.size(); ++first) {
    const bool whole = read[0] == words[first];
    // The typed words cut off at the left: those before `first`, and `first` itself when cut.
    const std::size_t left_lost = whole ? first : first + 1;
    if (!whole && !(words[first].ends_with(read[0]) && at_left(0))) {
      // The row's one word the start of typed word `first`, cut at the right edge.
      if (read.size() == 1 && words[first].starts_with(read[0]) && at_right(0) && (first == 0 || at_left(0)) &&
          all_new(0, words.size()))
        return true;
      continue;
    }
    if (first > 0 && !at_left(0)) continue;  // the typed words before it are missing, not cut off
    if (!all_new(0, left_lost)) continue;
    std::size_t k = 1;
    while (k < read.size() && first + k < words.size() && read[k] == words[first + k]) ++k;
    // Every typed word from there on read, or the row ends at the right edge at a typed word's end
    // or inside the next.
    if (first + k == words.size()) return true;
    const bool cut_right = (k == read.size() && at_right(k - 1)) ||
                           (k == read.size() - 1 && words[first + k].starts_with(read[k]) && at_right(k));
    if (cut_right && all_new(first + k, words.size())) return true;
  }
  return false;
}

// The heights where a reader's words of the line have their middle. A reader's word box runs from
// the font's descent to its ascent, whatever the glyphs' own bodies: its middle may stand above a
// line of small glyphs, but not above 0.6 of the size.
std::pair<float, float> row_reach(const app_core::BlockLine& line) {
  const float size = std::fabs(line.size);
  return {std::fmin(line.rect.bottom, line.baseline) - 0.1f * size,
          std::fmax(line.rect.top, line.baseline + 0.6f * size) + 0.1f * size};
}

}  // namespace

ReadPage pdftotext_words(const std::filesystem::path& pdf, int page) {
  const std::string n = std::to_string(page + 1);
  const std::string xml = run_command("pdftotext -q -cropbox -bbox -f " + n + " -l " + n + " " + quoted(pdf) + " -").output;
  ReadPage read;
  static const std::regex page_size(R"re(<page width="([\d.]+)" height="([\d.]+)")re");
  static const std::regex word(
      R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  std::smatch size;
  if (!std::regex_search(xml, size, page_size)) return read;
  read.width = std::stof(size[1]);
  read.height = std::stof(size[2]);
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    read.words.push_back(ReadWord{from_xml(m[5]), std::stof(m[1]), read.height - std::stof(m[4]), std::stof(m[3]),
                                  read.height - std::stof(m[2])});
  }
  return read;
}

LineReading judge_edited_lines(const ReadPage& page, const app_core::Block& block, const std::vector<std::string>& texts,
                               bool past_edge_noted) {
  LineReading verdict;
  auto check_row = [&](const std::string& text, const std::string& was, float low, float high) {
    const auto row = words_between(page, low, high);
    if (row_reads(row, typed_words(text), typed_words(was), past_edge_noted, page.width)) return;
    verdict.reads_typed = false;
    verdict.problem += "reads \"" + joined(row) + "\" for \"" + text + "\"; ";
  };
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const std::string text = line_text(texts, i);
    if (is_blank_text(text)) continue;
    const auto [low, high] = row_reach(block.lines[i]);
    check_row(text, block.lines[i].text, low, high);
  }
  if (!block.lines.empty()) {
    const float size = std::fabs(block.lines.back().size);
    for (const ExtraText& extra : extra_texts_below(block, texts))
      check_row(extra.text, "", extra.baseline - 0.2f * size, extra.baseline + 0.8f * size);
  }

  const EditBand band = edit_band_for(block, texts.size());
  const auto in_band = words_between(page, band.low, band.high);
  std::vector<std::string> new_words;
  for (const std::string& t : texts)
    for (std::string& w : typed_words(t)) new_words.push_back(std::move(w));
  for (std::size_t a = 0; a < in_band.size(); ++a) {
    const ReadWord& w = *in_band[a];
    if (w.right > page.width + 1 || w.left < -1) {
      const auto parts = typed_words(w.text);
      // pdftotext cuts a word at the page's edge: the start or end of a new word is one of them.
      const bool is_new = parts.size() == 1 && std::any_of(new_words.begin(), new_words.end(), [&](const std::string& n) {
                            return n.starts_with(parts[0]) || n.ends_with(parts[0]);
                          });
      if (!(past_edge_noted && is_new)) {
        verdict.outside_page = true;
        verdict.problem += "\"" + w.text + "\" stands outside the page; ";
      }
    }
    for (std::size_t b = a + 1; b < in_band.size(); ++b) {
      const ReadWord& v = *in_band[b];
      const float height = std::fmin(w.top - w.bottom, v.top - v.bottom);
      const float overlap_x = std::fmin(w.right, v.right) - std::fmax(w.left, v.left);
      const float overlap_y = std::fmin(w.top, v.top) - std::fmax(w.bottom, v.bottom);
      if (overlap_y > 0.5f * height && overlap_x > std::fmax(0.5f, 0.1f * height)) {
        verdict.words_overlap = true;
        verdict.problem += "\"" + w.text + "\" and \"" + v.text + "\" overlap; ";
      }
    }
  }
  return verdict;
}

ReadPage with_touching_pieces_joined(ReadPage page) {
  auto& words = page.words;
  auto same_line = [](const ReadWord& a, const ReadWord& b) {
    const float height = std::fmin(a.top - a.bottom, b.top - b.bottom);
    return std::fmin(a.top, b.top) - std::fmax(a.bottom, b.bottom) > 0.5f * height;
  };
  // Left to right, each piece joins the word it touches on its left; a pass joins chains whole.
  std::stable_sort(words.begin(), words.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  std::vector<bool> gone(words.size(), false);
  for (std::size_t b = 0; b < words.size(); ++b) {
    for (std::size_t a = 0; a < b; ++a) {
      if (gone[a]) continue;
      ReadWord& left = words[a];
      const ReadWord& right = words[b];
      if (!same_line(left, right)) continue;
      const float height = std::fmin(left.top - left.bottom, right.top - right.bottom);
      if (std::fabs(right.left - left.right) > 0.03f * height) continue;
      left.text += right.text;
      left.right = std::fmax(left.right, right.right);
      left.bottom = std::fmin(left.bottom, right.bottom);
      left.top = std::fmax(left.top, right.top);
      gone[b] = true;
      break;
    }
  }
  std::vector<ReadWord> kept;
  for (std::size_t i = 0; i < words.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(words[i]));
  words = std::move(kept);
  return page;
}

ReadPage without_covered_words(ReadPage page, const ReadPage& before, const app_core::Block& block) {
  auto on_a_line = [&](const ReadWord& w) {
    const float x = (w.left + w.right) / 2, y = (w.bottom + w.top) / 2;
    return std::any_of(block.lines.begin(), block.lines.end(), [&](const app_core::BlockLine& line) {
      const auto [low, high] = row_reach(line);
      return line.rect.left <= x && x <= line.rect.right && low <= y && y <= high;
    });
  };
  // The same word where it stood, or a piece of it: pdftotext may break a covered word where the
  // new words over it cross it. A piece stands at the old word's height and inside its span, and
  // its text is the part of the old word's text that its span there takes, within a letter.
  auto same = [](const ReadWord& a, const ReadWord& b) {
    if (std::fabs(a.bottom - b.bottom) >= 0.05f || std::fabs(a.top - b.top) >= 0.05f) return false;
    if (a.text == b.text) return std::fabs(a.left - b.left) < 0.05f && std::fabs(a.right - b.right) < 0.05f;
    const std::u32string piece = utf8_code_points(a.text), whole = utf8_code_points(b.text);
    if (piece.empty() || piece.size() >= whole.size() || a.left < b.left - 0.05f || a.right > b.right + 0.05f) return false;
    const float letter = (b.right - b.left) / static_cast<float>(whole.size());
    for (std::size_t k = whole.find(piece); k != std::u32string::npos; k = whole.find(piece, k + 1))
      if (std::fabs(b.left + letter * static_cast<float>(k) - a.left) <= letter) return true;
    return false;
  };
  // Or old words read as one: neighbours at one height that it spans end to end, their texts its.
  auto joined_old = [&](const ReadWord& w) {
    std::vector<const ReadWord*> inside;
    for (const ReadWord& b : before.words)
      if (std::fabs(w.bottom - b.bottom) < 0.05f && std::fabs(w.top - b.top) < 0.05f && b.left > w.left - 0.05f &&
          b.right < w.right + 0.05f)
        inside.push_back(&b);
    if (inside.size() < 2) return false;
    std::sort(inside.begin(), inside.end(), [](const ReadWord* a, const ReadWord* b) { return a->left < b->left; });
    std::string text;
    for (const ReadWord* b : inside) text += b->text;
    return text == w.text && std::fabs(inside.front()->left - w.left) < 0.05f && std::fabs(inside.back()->right - w.right) < 0.05f;
  };
  std::erase_if(page.words, [&](const ReadWord& w) {
    return on_a_line(w) && (joined_old(w) || std::any_of(before.words.begin(), before.words.end(),
                                                          [&](const ReadWord& b) { return same(w, b); }));
  });
  return page;
}

}  // namespace pdf_engine::testing
