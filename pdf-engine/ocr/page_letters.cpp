#include "ocr/page_letters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "fonts/ink_measures.hpp"
#include "fonts/unicode_text.hpp"
#include "raster/upper_middle.hpp"

namespace pdf_engine {

namespace {

// Below this difference of paper and ink luminance the cut letters would be mostly noise.
constexpr float kMinLetterContrast = 30.0f;

float luminance_of(float red, float green, float blue) { return 0.299f * red + 0.587f * green + 0.114f * blue; }

struct Bounds {
  std::int64_t min_column, min_row, max_column, max_row;
  std::int64_t width() const { return max_column - min_column + 1; }
};

struct LetterGroup {
  Bounds bounds;
  std::vector<const InkComponent*> members;
};

Bounds bounds_of(const InkComponent& component) {
  return {static_cast<std::int64_t>(component.min_column), static_cast<std::int64_t>(component.min_row),
          static_cast<std::int64_t>(component.max_column), static_cast<std::int64_t>(component.max_row)};
}

// Pieces whose horizontal overlap reaches 0.3 of the narrower piece merge into one letter, so an
// i keeps its dot and a stroke broken by the scan stays whole.
std::vector<LetterGroup> group_letters(const std::vector<const InkComponent*>& pieces) {
  std::vector<LetterGroup> groups;
  for (const InkComponent* piece : pieces) {
    const Bounds b = bounds_of(*piece);
    if (!groups.empty()) {
      Bounds& g = groups.back().bounds;
      const std::int64_t overlap = std::min(g.max_column, b.max_column) - std::max(g.min_column, b.min_column) + 1;
      if (10 * overlap >= 3 * std::min(g.width(), b.width())) {
        g = {std::min(g.min_column, b.min_column), std::min(g.min_row, b.min_row),
             std::max(g.max_column, b.max_column), std::max(g.max_row, b.max_row)};
        groups.back().members.push_back(piece);
        continue;
      }
    }
    groups.push_back({b, {piece}});
  }
  return groups;
}

// Typeset text joins f with the letter after it (fi, fl, ff, ffi, ffl) into one glyph, which
// the recogniser reads as its letters, and a face may have some of these joins and not others.
// Every way of reading the word's characters as units, a join being one unit, whose number of
// units is `groups`, each as the character of each unit (0 for a join).
void ways_to_read(const std::u32string& characters, std::size_t from, std::size_t groups, std::u32string& so_far,
                  std::vector<std::u32string>& ways) {
  static const std::u32string kJoins[] = {U"ffi", U"ffl", U"ff", U"fi", U"fl"};
  constexpr std::size_t kMostWays = 64;
  if (ways.size() >= kMostWays || so_far.size() > groups) return;
  if (from == characters.size()) {
    if (so_far.size() == groups) ways.push_back(so_far);
    return;
  }
  so_far.push_back(characters[from]);
  ways_to_read(characters, from + 1, groups, so_far, ways);
  so_far.pop_back();
  for (const std::u32string& join : kJoins) {
    if (characters.compare(from, join.size(), join) != 0) continue;
    so_far.push_back(0);
    ways_to_read(characters, from + join.size(), groups, so_far, ways);
    so_far.pop_back();
  }
}

// The character each group of ink shows, or 0 for a group that shows a join or whose
// character the ways of reading the word do not agree on; nothing when no way of reading the
// word pairs its characters one to one with its groups.
std::optional<std::u32string> group_characters(const std::u32string& characters, std::size_t groups) {
  if (characters.size() == groups) return characters;
  if (characters.size() < groups) return std::nullopt;
  std::vector<std::u32string> ways;
  std::u32string so_far;
  ways_to_read(characters, 0, groups, so_far, ways);
  if (ways.empty()) return std::nullopt;
  std::u32string shown = ways.front();
  for (const std::u32string& way : ways) {
    for (std::size_t g = 0; g < groups; ++g) {
      if (way[g] != shown[g]) shown[g] = 0;
    }
  }
  return shown;
}

// The ink of `group` in columns first..last (both counted), with its rows; nothing when no ink
// falls there.
std::optional<LetterGroup> columns_of(const LetterGroup& group, std::int64_t first, std::int64_t last,
                                      std::int64_t mask_width) {
  LetterGroup part{{first, 0, last, -1}, group.members};
  bool any = false;
  for (const InkComponent* member : group.members) {
    for (const std::uint64_t p : member->pixels) {
      const auto column = static_cast<std::int64_t>(p) % mask_width;
      const auto row = static_cast<std::int64_t>(p) / mask_width;
      if (column < first || column > last) continue;
      part.bounds.min_row = any ? std::min(part.bounds.min_row, row) : row;
      part.bounds.max_row = any ? std::max(part.bounds.max_row, row) : row;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return part;
}

// A letter's usual width beside its neighbours', roughly alike across text faces: how the ink of
// a word is shared out among its characters when some of them touch.
float usual_width(char32_t c) {
  switch (c) {
    case U'i': case U'j': case U'l': case U'I': case U'.': case U',': case U':': case U';': case U'!':
    case U'\'': case U'|':
      return 0.3f;
    case U'f': case U'r': case U't': case U'J': case U'(': case U')': case U'-':
      return 0.45f;
    case U'm': case U'w': case U'M': case U'W':
      return 1.0f;
    default:
      return c >= U'A' && c <= U'Z' ? 0.75f : 0.6f;
  }
}

// How much wider than the widest of its characters a group holding several must be.
constexpr float kLeastTouchingWidth = 1.3f;

// Letters that touch on the scan (r and t, T and h at low resolution) are one piece of ink for
// two characters, and a small mark beside a letter's tail (a comma after a g) joins its group.
// The characters are shared out among the groups in reading order, each group taking one to
// three, so that each group's width best agrees with its characters' usual widths. A group that
// takes as many characters as it has pieces gives a piece to each; another that takes several
// is cut between them at the column of least ink near where their widths put the border, if it
// is clearly wider than any one of them would be. Nothing when the word has more groups than
// characters or no cut is found.
std::optional<std::vector<LetterGroup>> split_touching(const std::vector<LetterGroup>& groups,
                                                       const std::u32string& characters, std::int64_t mask_width) {
  constexpr std::size_t kMostInOneGroup = 3;
  const std::size_t group_count = groups.size();
  const std::size_t count = characters.size();
  if (group_count == 0 || group_count >= count || count > group_count * kMostInOneGroup) return std::nullopt;
  float ink_width = 0, usual = 0;
  for (const LetterGroup& group : groups) ink_width += static_cast<float>(group.bounds.width());
  for (const char32_t c : characters) usual += usual_width(c);
  const float unit = ink_width / usual;  // pixels per unit of usual width

  // cost[g][c]: the least squared misfit of the first g groups holding the first c characters.
  constexpr float kNone = std::numeric_limits<float>::infinity();
  std::vector<std::vector<float>> cost(group_count + 1, std::vector<float>(count + 1, kNone));
  std::vector<std::vector<std::size_t>> taken(group_count + 1, std::vector<std::size_t>(count + 1, 0));
  cost[0][0] = 0;
  for (std::size_t g = 1; g <= group_count; ++g) {
    for (std::size_t c = g; c <= count; ++c) {
      float wanted = 0;
      for (std::size_t k = 1; k <= kMostInOneGroup && k <= c; ++k) {
        wanted += usual_width(characters[c - k]) * unit;
        if (cost[g - 1][c - k] == kNone) continue;
        const float misfit = static_cast<float>(groups[g - 1].bounds.width()) - wanted;
        const float total = cost[g - 1][c - k] + misfit * misfit;
        if (total < cost[g][c]) cost[g][c] = total, taken[g][c] = k;
      }
    }
  }
  if (cost[group_count][count] == kNone) return std::nullopt;
  std::vector<std::size_t> held(group_count);
  for (std::size_t g = group_count, c = count; g > 0; c -= taken[g][c], --g) held[g - 1] = taken[g][c];
  // Touching letters make a group clearly wider than any one of its characters would be, by
  // the widths of the single letters beside it: pieces that the recogniser read as more
  // characters than they can hold are no touching letters.
  float single_ink = 0, single_usual = 0;
  for (std::size_t g = 0, c = 0; g < group_count; c += held[g], ++g) {
    if (held[g] != 1) continue;
    single_ink += static_cast<float>(groups[g].bounds.width());
    single_usual += usual_width(characters[c]);
  }
  const float single_unit = single_usual > 0 ? single_ink / single_usual : unit;
  for (std::size_t g = 0, c = 0; g < group_count; c += held[g], ++g) {
    if (held[g] == 1 || groups[g].members.size() == held[g]) continue;
    float widest = 0;
    for (std::size_t k = 0; k < held[g]; ++k) widest = std::max(widest, usual_width(characters[c + k]));
    if (static_cast<float>(groups[g].bounds.width()) <= kLeastTouchingWidth * widest * single_unit) return std::nullopt;
  }

  std::vector<LetterGroup> out;
  std::size_t c = 0;
  for (std::size_t g = 0; g < group_count; ++g) {
    const LetterGroup& group = groups[g];
    if (held[g] == 1) {
      out.push_back(group);
      ++c;
      continue;
    }
    // As many pieces as characters (a comma under the tail of the g before it): a piece each.
    if (group.members.size() == held[g]) {
      for (const InkComponent* member : group.members) out.push_back({bounds_of(*member), {member}});
      c += held[g];
      continue;
    }
    // Ink per column of this group alone.
    std::vector<std::uint32_t> ink(static_cast<std::size_t>(group.bounds.width()), 0);
    for (const InkComponent* member : group.members) {
      for (const std::uint64_t p : member->pixels) {
        ++ink[static_cast<std::size_t>(static_cast<std::int64_t>(p) % mask_width - group.bounds.min_column)];
      }
    }
    float share = 0;
    for (std::size_t k = 0; k < held[g]; ++k) share += usual_width(characters[c + k]);
    const float scale = static_cast<float>(group.bounds.width()) / share;
    std::int64_t first = group.bounds.min_column;
    float border = static_cast<float>(group.bounds.min_column);
    for (std::size_t k = 0; k + 1 < held[g]; ++k) {
      const float width = usual_width(characters[c + k]) * scale;
      border += width;
      // Within a third of the narrower neighbour's width of where the widths put the border.
      const float reach = std::min(width, usual_width(characters[c + k + 1]) * scale) / 3.0f;
      std::optional<std::int64_t> cut;
      const auto from = std::max(first + 1, static_cast<std::int64_t>(std::floor(border - reach)));
      const auto to = std::min(group.bounds.max_column - 1, static_cast<std::int64_t>(std::ceil(border + reach)));
      // Of the columns of (nearly) least ink, the one nearest the border: a bar that runs on
      // into the next letter is as thin all along.
      std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
      for (std::int64_t column = from; column <= to; ++column) {
        least = std::min(least, ink[static_cast<std::size_t>(column - group.bounds.min_column)]);
      }
      for (std::int64_t column = from; column <= to; ++column) {
        if (ink[static_cast<std::size_t>(column - group.bounds.min_column)] > least + 1) continue;
        if (!cut || std::fabs(static_cast<float>(column) + 0.5f - border) <
                        std::fabs(static_cast<float>(*cut) + 0.5f - border)) {
          cut = column;
        }
      }
      if (!cut) return std::nullopt;
      auto part = columns_of(group, first, *cut - 1, mask_width);
      if (!part) return std::nullopt;
      out.push_back(std::move(*part));
      first = *cut + 1;
    }
    auto last = columns_of(group, first, group.bounds.max_column, mask_width);
    if (!last) return std::nullopt;
    out.push_back(std::move(*last));
    c += held[g];
  }
  return out;
}

// How wide the run's letters are, from its words whose groups pair one to one with their
// characters: pixels per unit of usual width, and the letters' middle height.
struct RunLetterSize {
  float unit = 0;
  std::int64_t height = 0;
};

// Fewer letters than this tell too little of the run's letter widths.
constexpr std::size_t kLeastLettersForSize = 4;

std::optional<RunLetterSize> run_letter_size(const std::vector<std::vector<LetterGroup>>& word_groups,
                                             const std::vector<std::u32string>& word_characters) {
  float ink = 0, usual = 0;
  std::vector<std::int64_t> heights;
  for (std::size_t w = 0; w < word_groups.size(); ++w) {
    if (word_groups[w].size() != word_characters[w].size()) continue;
    for (std::size_t g = 0; g < word_groups[w].size(); ++g) {
      const Bounds& b = word_groups[w][g].bounds;
      ink += static_cast<float>(b.width());
      usual += usual_width(word_characters[w][g]);
      heights.push_back(b.max_row - b.min_row + 1);
    }
  }
  if (heights.size() < kLeastLettersForSize) return std::nullopt;
  return RunLetterSize{ink / usual, upper_middle(heights)};
}

// A letter the scan broke apart (a thin leg of an A, an arm of an r, an o split at its thinnest)
// is two groups of ink for one character. A word with one or two groups more than characters is
// read again with each character taking one group or two neighbours at most a tenth of the
// letters' height apart (at least a pixel); the reading whose widths best agree with the
// characters' usual widths is taken when it is clearly the best, each joined character then
// agrees with its width, is clearly better joined than shown by any one of its pieces, and one
// of its pieces is narrower than any letter but the thinnest could be: two whole letters side
// by side (r and n read as m) are never joined. Nothing otherwise.
std::optional<std::vector<LetterGroup>> join_broken(const std::vector<LetterGroup>& groups,
                                                    const std::u32string& characters, const RunLetterSize& size) {
  constexpr std::size_t kMostExtraGroups = 2;
  constexpr float kJoinedMisfit = 0.25f;   // of the character's usual width
  constexpr float kClearlyBetter = 0.1f;   // in squared misfit
  constexpr float kNarrowPiece = 0.45f;    // usual width of f, r, t: the narrowest whole letters but i, l
  constexpr std::size_t kMostReadings = 256;
  constexpr std::size_t kLongestWord = 64;  // longer is no word the recogniser read well
  const std::size_t group_count = groups.size();
  const std::size_t count = characters.size();
  if (count == 0 || count > kLongestWord || group_count <= count || group_count > count + kMostExtraGroups) {
    return std::nullopt;
  }
  const std::int64_t most_gap = std::max<std::int64_t>(1, size.height / 10);
  const auto misfit = [&](std::size_t first, std::size_t last, char32_t c) {
    const float wanted = usual_width(c) * size.unit;
    const std::int64_t right = std::max(groups[first].bounds.max_column, groups[last].bounds.max_column);
    const auto width = static_cast<float>(right - groups[first].bounds.min_column + 1);
    return (width - wanted) / wanted;
  };

  // Every reading, as the number of groups (1 or 2) each character takes, with its cost.
  struct Reading {
    std::vector<std::uint8_t> taken;
    float cost;
  };
  std::vector<Reading> readings;
  std::vector<std::uint8_t> taken;
  const auto read = [&](const auto& self, std::size_t g, std::size_t c, float cost) -> void {
    if (readings.size() >= kMostReadings) return;
    if (c == count) {
      if (g == group_count) readings.push_back({taken, cost});
      return;
    }
    if (group_count - g < count - c || group_count - g > 2 * (count - c)) return;
    const float alone = misfit(g, g, characters[c]);
    taken.push_back(1);
    self(self, g + 1, c + 1, cost + alone * alone);
    taken.back() = 2;
    if (g + 1 < group_count && groups[g + 1].bounds.min_column - groups[g].bounds.max_column - 1 <= most_gap) {
      const float joined = misfit(g, g + 1, characters[c]);
      self(self, g + 2, c + 1, cost + joined * joined);
    }
    taken.pop_back();
  };
  read(read, 0, 0, 0.0f);
  if (readings.empty() || readings.size() >= kMostReadings) return std::nullopt;
  std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) { return a.cost < b.cost; });
  const Reading& best = readings.front();
  if (readings.size() > 1 && readings[1].cost - best.cost < kClearlyBetter) return std::nullopt;

  std::vector<LetterGroup> out;
  for (std::size_t g = 0, c = 0; c < count; g += best.taken[c], ++c) {
    if (best.taken[c] == 1) {
      out.push_back(groups[g]);
      continue;
    }
    const LetterGroup& a = groups[g];
    const LetterGroup& b = groups[g + 1];
    const float joined = misfit(g, g + 1, characters[c]);
    const float by_a = misfit(g, g, characters[c]);
    const float by_b = misfit(g + 1, g + 1, characters[c]);
    if (std::fabs(joined) > kJoinedMisfit) return std::nullopt;
    if (std::min(by_a * by_a, by_b * by_b) - joined * joined < kClearlyBetter) return std::nullopt;
    const auto narrower = static_cast<float>(std::min(a.bounds.width(), b.bounds.width()));
    if (narrower >= kNarrowPiece * size.unit) return std::nullopt;
    LetterGroup whole{{a.bounds.min_column, std::min(a.bounds.min_row, b.bounds.min_row),
                       std::max(a.bounds.max_column, b.bounds.max_column),
                       std::max(a.bounds.max_row, b.bounds.max_row)},
                      a.members};
    whole.members.insert(whole.members.end(), b.members.begin(), b.members.end());
    out.push_back(std::move(whole));
  }
  return out;
}

// A word's groups of ink and the character each shows (0 for none).
struct WordCut {
  std::vector<LetterGroup> groups;
  std::u32string shown;
};

// Fewer letters than this cannot tell where the run's baseline is.
constexpr std::size_t kLeastLettersForBaseline = 3;

// How far the run's baseline must be raised to stand under its letters. Most letters stand on
// the baseline, so the middle of the gaps between each letter's foot and the baseline under it
// is about 0; a coloured box or a frame under the words can pull the baseline found in the
// run's ink down below their feet, and every letter would then be placed too high. 0 unless
// the gap is clearly more than a pixel's wobble (a quarter of the letters' middle height).
template <typename BaselineUnder>
std::int64_t baseline_raise(const std::vector<WordCut>& cuts, const InkAnalysis& analysis,
                            const BaselineUnder& baseline_under) {
  std::vector<std::int64_t> gaps;
  std::vector<std::int64_t> heights;
  for (const WordCut& cut : cuts) {
    for (std::size_t g = 0; g < cut.groups.size(); ++g) {
      if (cut.shown[g] == 0) continue;
      const Bounds& b = cut.groups[g].bounds;
      gaps.push_back(baseline_under(b) - (static_cast<std::int64_t>(analysis.top) + b.max_row + 1));
      heights.push_back(b.max_row - b.min_row + 1);
    }
  }
  if (gaps.size() < kLeastLettersForBaseline) return 0;
  const std::int64_t gap = upper_middle(gaps);
  return 4 * gap > std::max<std::int64_t>(upper_middle(heights), 8) ? gap : 0;
}

}  // namespace

std::vector<PageLetter> ink_boxes_by_row(const BgraView& picture, const InkAnalysis& analysis,
                                         const OcrLine& words) {
  const float paper_l = luminance_of(analysis.paper[0], analysis.paper[1], analysis.paper[2]);
  const float ink_l = luminance_of(analysis.ink[0], analysis.ink[1], analysis.ink[2]);
  if (std::fabs(paper_l - ink_l) < kMinLetterContrast) return {};
  if (picture.width == 0 || picture.height == 0) return {};

  const std::vector<InkComponent> components = ink_components(analysis.mask);
  // A frame or a table's rules beside the words are no letters of theirs.
  const std::vector<bool> rules = rules_among(components);
  // On a page scanned askew the baseline runs uphill or downhill: each letter stands on it
  // where the letter is, not on the one row found for the whole run.
  const std::optional<LevelledLine> levelled = level_line(analysis.mask);
  const auto left = static_cast<float>(analysis.left);
  const auto mask_width = static_cast<std::int64_t>(analysis.mask.width);
  std::vector<std::vector<LetterGroup>> word_groups;
  std::vector<std::u32string> word_characters;
  for (const OcrWord& word : words) {
    std::vector<const InkComponent*> pieces;
    for (std::size_t i = 0; i < components.size(); ++i) {
      const InkComponent& component = components[i];
      if (rules[i]) continue;
      const float centre = static_cast<float>(component.min_column + component.max_column) * 0.5f + 0.5f;
      if (word.left - left <= centre && centre < word.right - left) pieces.push_back(&component);
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const InkComponent* a, const InkComponent* b) {
      return a->min_column < b->min_column;
    });
    word_groups.push_back(group_letters(pieces));
    word_characters.push_back(utf8_code_points(word.text));
    std::erase_if(word_characters.back(), is_unicode_white_space);
  }
  const std::optional<RunLetterSize> size = run_letter_size(word_groups, word_characters);
  std::vector<WordCut> cuts;
  for (std::size_t w = 0; w < word_groups.size(); ++w) {
    std::vector<LetterGroup>& groups = word_groups[w];
    const std::u32string& characters = word_characters[w];
    std::optional<std::u32string> shown = group_characters(characters, groups.size());
    if (!shown) {
      auto regrouped = groups.size() < characters.size() ? split_touching(groups, characters, mask_width)
                       : size ? join_broken(groups, characters, *size)
                              : std::nullopt;
      if (regrouped) {
        groups = std::move(*regrouped);
        shown = characters;
      }
    }
    if (shown) cuts.push_back({std::move(groups), std::move(*shown)});
  }

  // Where each letter's baseline is (page picture rows): on the run's row, or where the letter
  // stands on a levelled run.
  const auto baseline_under = [&](const Bounds& b) {
    if (!levelled) return static_cast<std::int64_t>(analysis.baseline);
    return static_cast<std::int64_t>(analysis.top) +
           static_cast<std::int64_t>(levelled->baseline_at(static_cast<std::uint64_t>((b.min_column + b.max_column) / 2)));
  };
  const std::int64_t raised = baseline_raise(cuts, analysis, baseline_under);

  std::vector<PageLetter> letters;
  for (const WordCut& cut : cuts) {
    const std::vector<LetterGroup>& groups = cut.groups;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (cut.shown[g] == 0) continue;
      const Bounds& b = groups[g].bounds;
      const auto box_left = static_cast<std::int64_t>(analysis.left) + b.min_column - 1;
      const auto box_top = static_cast<std::int64_t>(analysis.top) + b.min_row - 1;
      const std::uint64_t x0 = static_cast<std::uint64_t>(std::max<std::int64_t>(box_left, 0));
      const std::uint64_t y0 = static_cast<std::uint64_t>(std::max<std::int64_t>(box_top, 0));
      const std::uint64_t x1 = std::min(analysis.left + static_cast<std::uint64_t>(b.max_column) + 1, picture.width - 1);
      const std::uint64_t y1 = std::min(analysis.top + static_cast<std::uint64_t>(b.max_row) + 1, picture.height - 1);
      if (x1 < x0 || y1 < y0) continue;
      const auto baseline = static_cast<std::uint64_t>(std::max<std::int64_t>(baseline_under(b) - raised, 0));
      if (y0 >= baseline) continue;  // wholly below the baseline

      PageLetter letter;
      letter.character = cut.shown[g];
      letter.width = x1 - x0 + 1;
      letter.height = y1 - y0 + 1;
      letter.ascent = baseline - y0;
      letter.left = x0;
      letter.baseline = baseline;
      letter.colour = analysis.ink;
      letter.ink_height = static_cast<std::uint64_t>(b.max_row - b.min_row + 1);

      // The shape: the letter's ink grown by one pixel, so its soft edges come along.
      std::vector<std::uint8_t> shape(letter.width * letter.height, 0);
      for (const InkComponent* member : groups[g].members) {
        for (const std::uint64_t p : member->pixels) {
          // A letter cut from touching ones keeps only its own columns.
          const auto own_column = static_cast<std::int64_t>(p) % mask_width;
          if (own_column < b.min_column || own_column > b.max_column) continue;
          const auto column = static_cast<std::int64_t>(analysis.left) + own_column;
          const auto row = static_cast<std::int64_t>(analysis.top) + static_cast<std::int64_t>(p) / mask_width;
          for (std::int64_t dy = -1; dy <= 1; ++dy) {
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
              const std::int64_t x = column + dx - static_cast<std::int64_t>(x0);
              const std::int64_t y = row + dy - static_cast<std::int64_t>(y0);
              if (x < 0 || y < 0 || x >= static_cast<std::int64_t>(letter.width) ||
                  y >= static_cast<std::int64_t>(letter.height)) {
                continue;
              }
              shape[static_cast<std::uint64_t>(y) * letter.width + static_cast<std::uint64_t>(x)] = 1;
            }
          }
        }
      }
      letter.coverage.assign(shape.size(), 0);
      for (std::uint64_t y = 0; y < letter.height; ++y) {
        const std::uint8_t* row = picture.pixels + ((y0 + y) * picture.width + x0) * 4;
        for (std::uint64_t x = 0; x < letter.width; ++x) {
          if (!shape[y * letter.width + x]) continue;
          const float l = luminance_of(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
          const float share = std::clamp((paper_l - l) / (paper_l - ink_l), 0.0f, 1.0f);
          letter.coverage[y * letter.width + x] = static_cast<std::uint8_t>(std::lround(255.0f * share));
        }
      }
      letters.push_back(std::move(letter));
    }
  }
  return letters;
}

}  // namespace pdf_engine
