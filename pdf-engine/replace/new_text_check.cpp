#include "replace/new_text_check.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <unordered_map>

#include "fonts/unicode_text.hpp"
#include "replace/block_over.hpp"
#include "replace/paper_cover.hpp"
#include "replace/unchanged_lines.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {

namespace {

// How far a character may stand from where it stood and still be the same one (points).
constexpr float kSamePlace = 0.05f;
// Pixels that must change where two characters meet before it counts as printing over.
constexpr std::uint64_t kOverprintPixels = 3;

struct PixelSpan {
  std::int64_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;  // [c0, c1) x [r0, r1)
};

float column_of(const RegionPicture& p, float x) { return p.scale * (x - p.box_left) - p.origin_x; }
float row_of(const RegionPicture& p, float y) { return p.scale * (p.box_top - y) - p.origin_y; }

PixelSpan pixels_of(const RegionPicture& p, const PageRect& box) {
  auto clamp = [](double v, std::uint64_t limit) {
    if (!(v > 0)) return std::int64_t{0};
    return static_cast<std::int64_t>(std::min<double>(v, static_cast<double>(limit)));
  };
  return PixelSpan{clamp(std::floor(column_of(p, box.left)), p.width), clamp(std::floor(row_of(p, box.top)), p.height),
                   clamp(std::ceil(column_of(p, box.right)), p.width), clamp(std::ceil(row_of(p, box.bottom)), p.height)};
}

// Inside the rendering of the visible box, give or take a point.
bool in_view(const RegionPicture& p, const PageRect& box) {
  const float slack = p.scale;
  return column_of(p, box.left) >= -slack && column_of(p, box.right) <= static_cast<float>(p.width) + slack &&
         row_of(p, box.top) >= -slack && row_of(p, box.bottom) <= static_cast<float>(p.height) + slack;
}

// Between the rendering's sides, give or take a point, whatever its height: a line at the page's
// top has letters whose boxes reach past it.
bool across_view(const RegionPicture& p, const PageRect& box) {
  const float slack = p.scale;
  return column_of(p, box.left) >= -slack && column_of(p, box.right) <= static_cast<float>(p.width) + slack;
}

const std::uint8_t* pixel(const RegionPicture& p, std::int64_t c, std::int64_t r) {
  return p.pixels.data() + (static_cast<std::uint64_t>(r) * p.width + static_cast<std::uint64_t>(c)) * 4;
}

// Blue, green, red of a pixel against red, green, blue of a colour.
bool differs_from(const std::uint8_t* bgra, const Rgba& colour) {
  return std::abs(bgra[0] - colour[2]) > 40 || std::abs(bgra[1] - colour[1]) > 40 || std::abs(bgra[2] - colour[0]) > 40;
}

std::uint64_t changed_pixels(const RegionPicture& before, const RegionPicture& after, const PixelSpan& span) {
  std::uint64_t changed = 0;
  for (std::int64_t r = span.r0; r < span.r1; ++r)
    for (std::int64_t c = span.c0; c < span.c1; ++c) {
      const std::uint8_t* a = pixel(before, c, r);
      const std::uint8_t* b = pixel(after, c, r);
      changed += std::abs(a[0] - b[0]) > 40 || std::abs(a[1] - b[1]) > 40 || std::abs(a[2] - b[2]) > 40;
    }
  return changed;
}

bool has_ink(const RegionPicture& picture, const PixelSpan& span, const Rgba& paper) {
  for (std::int64_t r = span.r0; r < span.r1; ++r)
    for (std::int64_t c = span.c0; c < span.c1; ++c)
      if (differs_from(pixel(picture, c, r), paper)) return true;
  return false;
}

// Not all one colour: a glyph in the colour of whatever lies under it (white words carried off a
// dark box onto white paper) differs from the line's paper yet shows nothing.
bool shows_contrast(const RegionPicture& picture, const PixelSpan& span) {
  std::map<std::uint32_t, std::uint64_t> tally;
  for (std::int64_t r = span.r0; r < span.r1; ++r)
    for (std::int64_t c = span.c0; c < span.c1; ++c) {
      const std::uint8_t* p = pixel(picture, c, r);
      tally[(std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]] += 1;
    }
  if (tally.empty()) return false;
  const std::uint32_t most =
      std::max_element(tally.begin(), tally.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
  const Rgba ground{static_cast<std::uint8_t>(most >> 16), static_cast<std::uint8_t>(most >> 8),
                    static_cast<std::uint8_t>(most), 255};
  return has_ink(picture, span, ground);
}

bool same_place(const PageRect& a, const PageRect& b) {
  return std::fabs(a.left - b.left) <= kSamePlace && std::fabs(a.right - b.right) <= kSamePlace &&
         std::fabs(a.bottom - b.bottom) <= kSamePlace && std::fabs(a.top - b.top) <= kSamePlace;
}

bool centre_inside(const PageRect& box, const std::vector<PageRect>& areas) {
  const float x = (box.left + box.right) / 2, y = (box.bottom + box.top) / 2;
  return std::any_of(areas.begin(), areas.end(),
                     [&](const PageRect& a) { return a.left <= x && x <= a.right && a.bottom <= y && y <= a.top; });
}

// Characters that draw nothing of their own: soft hyphen, zero-width and joining marks.
bool draws_nothing(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

// Marks set over the letter before them stand without an advance of their own.
bool sets_over_the_letter_before(char32_t c) {
  const auto kind = u_charType(static_cast<UChar32>(c));
  return kind == U_NON_SPACING_MARK || kind == U_ENCLOSING_MARK;
}

bool right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

// Letters without white space, compatibility-composed.
std::string comparable_letters(std::u32string text) {
  std::u32string letters;
  for (char32_t c : utf8_code_points(compatibility_composed(utf8_from_code_points(text))))
    if (!is_unicode_white_space(c)) letters.push_back(c);
  return utf8_from_code_points(letters);
}

class Landing {
 public:
  explicit Landing(const TextLandingInputs& in) : in_(in) {
    // Lines left as they were are not the attempt's: their letters count as other text.
    for (std::size_t i = 0; i < in.block.lines.size(); ++i) {
      const PageRect box = line_box(in.block.lines[i]);
      papers_.push_back(sample_paper_colour(in.before, box));
      if (!line_left_as_it_was(in.block, in.texts, i)) line_boxes_.push_back(box);
    }
    classify();
  }

  TextLanding verdict() {
    if (prints_over_text()) return TextLanding::PrintsOverText;
    if (clipped_out_of_sight()) return TextLanding::PushesTextOutOfSight;
    const TextLanding ink = ink_of_fresh_glyphs();
    if (ink != TextLanding::Sound) return ink;
    if (!in_.picture_text && !reads_as_typed()) return TextLanding::NotShownAsTyped;
    return TextLanding::Sound;
  }

 private:
  // Which characters after the attempt stand where they stood (kept) and which are new or moved
  // (fresh).
  void classify() {
    const auto& before = in_.glyphs_before;
    const auto& after = in_.glyphs_after;
    std::unordered_map<char32_t, std::vector<std::size_t>> by_char;
    for (std::size_t i = 0; i < before.size(); ++i)
      if (!before[i].clipped) by_char[before[i].c].push_back(i);
    std::vector<bool> used(before.size(), false);
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i].clipped) {
        // Outside its clip: out of sight, unless it stood out of sight just there before too.
        const bool as_before = std::any_of(before.begin(), before.end(), [&](const PageGlyph& b) {
          return b.clipped && b.c == after[i].c && same_place(b.box, after[i].box);
        });
        if (!as_before) newly_clipped_.push_back(i);
        continue;
      }
      bool kept = false;
      if (auto same = by_char.find(after[i].c); same != by_char.end()) {
        for (std::size_t b : same->second) {
          if (used[b] || !same_place(before[b].box, after[i].box)) continue;
          used[b] = kept = true;
          break;
        }
      }
      // Old words under a cover are not read at all, so a kept character is in sight.
      if (!kept) fresh_.push_back(i);
      else kept_.push_back(i);
    }
    // Characters that left their place outside the picked lines were pushed along.
    for (std::size_t b = 0; b < before.size(); ++b)
      if (!used[b] && !before[b].clipped && !centre_inside(before[b].box, line_boxes_)) gone_from_outside_.push_back(b);
    for (std::size_t b = 0; b < before.size(); ++b)
      if (!used[b] && !before[b].clipped) left_place_.push_back(b);
  }

  // A character that was in sight and now stands outside the clip it is drawn in: the change
  // moved it there (a new character the clip hides fails the reading instead).
  bool clipped_out_of_sight() const {
    return std::any_of(newly_clipped_.begin(), newly_clipped_.end(), [&](std::size_t a) {
      const PageGlyph& g = in_.glyphs_after[a];
      return std::any_of(left_place_.begin(), left_place_.end(), [&](std::size_t b) {
        const PageGlyph& was = in_.glyphs_before[b];
        return was.c == g.c && std::fabs(was.origin_y - g.origin_y) <= kSamePlace;
      });
    });
  }

  bool pushed(const PageGlyph& g) const {
    return std::any_of(gone_from_outside_.begin(), gone_from_outside_.end(), [&](std::size_t b) {
      const PageGlyph& was = in_.glyphs_before[b];
      return was.c == g.c && std::fabs(was.origin_y - g.origin_y) <= kSamePlace && std::fabs(was.size - g.size) <= kSamePlace;
    });
  }

  // The pushed character drew no ink where it stood before.
  bool pushed_from_a_blank(const PageGlyph& g) const {
    return std::any_of(gone_from_outside_.begin(), gone_from_outside_.end(), [&](std::size_t b) {
      const PageGlyph& was = in_.glyphs_before[b];
      return was.c == g.c && std::fabs(was.origin_y - g.origin_y) <= kSamePlace &&
             std::fabs(was.size - g.size) <= kSamePlace &&
             !has_ink(in_.before, pixels_of(in_.before, was.box), paper_near(was.origin_y));
    });
  }

  // A character of the page's own text that stood in sight on this baseline and now stands, moved
  // along its line, past a side of the visible box: no note covers old words carried off the page.
  bool moved_out_of_view(const PageGlyph& g) const {
    if (across_view(in_.after, g.box)) return false;
    return std::any_of(left_place_.begin(), left_place_.end(), [&](std::size_t b) {
      const PageGlyph& was = in_.glyphs_before[b];
      return was.c == g.c && std::fabs(was.origin_y - g.origin_y) <= kSamePlace &&
             std::fabs(was.size - g.size) <= kSamePlace && across_view(in_.before, was.box);
    });
  }

  // Where a character's ink may be: its advance across, and from a quarter of its size below the
  // baseline to four fifths above. The font's own ascender and descender can reach far into the
  // lines around it.
  static PageRect body_of(const PageGlyph& g) {
    const float size = std::fabs(g.size);
    if (!(size > 0)) return g.box;
    return PageRect{g.box.left, g.origin_y - 0.25f * size, g.box.right, g.origin_y + 0.8f * size};
  }

  // A new or moved character over a kept one: most of their height shared (or a quarter of the
  // size, for text set a little lower or higher beside the line, as a form field's value may be:
  // lines apart share none), more of their width than a kerned pair shares, and the pixels there
  // changed.
  bool prints_over_text() const {
    for (std::size_t f : fresh_) {
      const PageGlyph& g = in_.glyphs_after[f];
      const PageRect a = body_of(g);
      for (std::size_t k : kept_) {
        const PageGlyph& other = in_.glyphs_after[k];
        const PageRect b = body_of(other);
        const float overlap_x = std::fmin(a.right, b.right) - std::fmax(a.left, b.left);
        const float overlap_y = std::fmin(a.top, b.top) - std::fmax(a.bottom, b.bottom);
        if (!(overlap_x > 0 && overlap_y > 0)) continue;
        const float height = std::fmin(a.top - a.bottom, b.top - b.bottom);
        const float width = std::fmin(a.right - a.left, b.right - b.left);
        float em = std::fmin(std::fabs(g.size), std::fabs(other.size));
        if (!(em > 0)) em = height;
        if (overlap_y < std::fmin(0.5f * height, 0.25f * em) || overlap_x < 0.15f * em || overlap_x < 0.25f * width)
          continue;
        const PageRect shared{std::fmax(a.left, b.left), std::fmax(a.bottom, b.bottom), std::fmin(a.right, b.right),
                              std::fmin(a.top, b.top)};
        if (changed_pixels(in_.before, in_.after, pixels_of(in_.after, shared)) >= kOverprintPixels) return true;
      }
    }
    return false;
  }

  const Rgba& paper_near(float baseline) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < papers_.size(); ++i)
      if (std::fabs(in_.block.lines[i].baseline - baseline) < std::fabs(in_.block.lines[best].baseline - baseline)) best = i;
    return papers_[best];
  }

  // Every fresh character leaves ink where it stands; a pushed one also stays in sight.
  TextLanding ink_of_fresh_glyphs() const {
    if (papers_.empty()) return TextLanding::Sound;
    for (std::size_t f : fresh_) {
      const PageGlyph& g = in_.glyphs_after[f];
      const bool was_pushed = pushed(g);
      if (!in_view(in_.after, g.box)) {
        if (was_pushed || moved_out_of_view(g)) return TextLanding::PushesTextOutOfSight;
        continue;  // new text past the page's edge has a note of its own
      }
      if (in_.picture_text || draws_nothing(g.c)) continue;
      if (draws_without_advancing(in_.glyphs_after, f)) {
        // drawn where the next character stands: no room of its own
      } else if (!(g.box.right - g.box.left > kSamePlace)) {
        // A visible character needs room of its own, unless the glyph before draws it with its
        // letters (a ligature) or it is a mark set over that glyph.
        if (sets_over_the_letter_before(g.c) || later_letter_of_ligature(in_.glyphs_after, f)) continue;
      } else if (const PixelSpan span = pixels_of(in_.after, g.box);
                 has_ink(in_.after, span, paper_near(g.origin_y)) && shows_contrast(in_.after, span)) {
        continue;
      }
      // A blank glyph of the page's own (one with no ink where it stood) pushed along stays blank.
      if (was_pushed && pushed_from_a_blank(g)) continue;
      return was_pushed ? TextLanding::PushesTextOutOfSight : TextLanding::NotShownAsTyped;
    }
    return TextLanding::Sound;
  }

  // The characters in sight whose baseline lies between `low` and `high`, left to right; a letter
  // drawn twice in one place (a bold made by drawing again) once.
  std::vector<std::size_t> glyphs_between(float low, float high) const {
    // In the text page's order first, so that the parts of a ligature, which share one place,
    // keep their order.
    std::vector<std::size_t> in_sight(kept_);
    in_sight.insert(in_sight.end(), fresh_.begin(), fresh_.end());
    std::sort(in_sight.begin(), in_sight.end());
    std::vector<std::size_t> line;
    for (std::size_t i : in_sight) {
      const PageGlyph& g = in_.glyphs_after[i];
      if (g.origin_y >= low && g.origin_y <= high) line.push_back(i);
    }
    // A part without a width of its own (the second letter of a ligature) goes with the one before.
    std::vector<std::pair<float, std::size_t>> keyed;
    for (std::size_t i : line) {
      const PageGlyph& g = in_.glyphs_after[i];
      const bool no_width = !(g.box.right - g.box.left > 0.01f);
      keyed.emplace_back(no_width && !keyed.empty() ? keyed.back().first : g.origin_x, i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> shown;
    const PageGlyph* last = nullptr;
    for (const auto& [key, i] : keyed) {
      const PageGlyph& g = in_.glyphs_after[i];
      if (last && last->c == g.c && std::fabs(last->origin_x - g.origin_x) < 0.1f * std::fabs(g.size)) continue;
      shown.push_back(i);
      last = &g;
    }
    return shown;
  }

  // A character of this size stood at this height before the attempt, inside the line's old
  // extent (from `left` to `right`).
  bool was_a_mark_of_the_line(const PageGlyph& g, float left, float right) const {
    return std::any_of(in_.glyphs_before.begin(), in_.glyphs_before.end(), [&](const PageGlyph& b) {
      const float middle = (b.box.left + b.box.right) / 2;
      return !b.clipped && b.c == g.c && std::fabs(b.origin_y - g.origin_y) <= kSamePlace &&
             std::fabs(b.size - g.size) <= kSamePlace && middle >= left && middle <= right;
    });
  }

  bool is_fresh(std::size_t i) const { return std::binary_search(fresh_.begin(), fresh_.end(), i); }

  // The nearest character from `at` on (step +1) or back (step -1) that has an advance of its own:
  // a later letter of a ligature is drawn by the glyph before it.
  const PageGlyph& with_advance(const std::vector<std::size_t>& shown, std::size_t at, int step) const {
    for (std::size_t k = at; k < shown.size(); k += static_cast<std::size_t>(step)) {
      const PageGlyph& g = in_.glyphs_after[shown[k]];
      if (g.box.right - g.box.left > kSamePlace) return g;
      if (k == 0 && step < 0) break;
    }
    return in_.glyphs_after[shown[at]];
  }

  // The blank columns between the ink of `left` and the ink of `right`, in points; negative or
  // nothing when they touch or overlap.
  float ink_gap(const RegionPicture& p, const PageGlyph& left, const PageGlyph& right) const {
    const float size = std::fmax(std::fabs(left.size), std::fabs(right.size));
    const float low = std::fmin(left.origin_y, right.origin_y) - 0.25f * size;
    const float high = std::fmax(left.origin_y, right.origin_y) + 0.8f * size;
    const Rgba& paper = paper_near(left.origin_y);
    auto inked_column = [&](const PageRect& box, bool rightmost) -> std::optional<std::int64_t> {
      const PixelSpan span = pixels_of(p, PageRect{box.left, low, box.right, high});
      for (std::int64_t k = 0; k < span.c1 - span.c0; ++k) {
        const std::int64_t c = rightmost ? span.c1 - 1 - k : span.c0 + k;
        for (std::int64_t r = span.r0; r < span.r1; ++r)
          if (differs_from(pixel(p, c, r), paper)) return c;
      }
      return std::nullopt;
    };
    const auto left_end = inked_column(left.box, true);
    const auto right_start = inked_column(right.box, false);
    if (!left_end || !right_start) return size;  // no ink at all is judged on its own
    return static_cast<float>(*right_start - *left_end - 1) / p.scale;
  }

  // The typed line's letters stand in order among those shown, and every typed blank between
  // words the attempt placed leaves a gap a reader sees: a tenth of the size between the ink.
  bool line_reads(const std::string& typed, float low, float high, float baseline, float size, float left,
                  float right) const {
    const std::u32string points = utf8_code_points(typed);
    if (std::any_of(points.begin(), points.end(), right_to_left)) return true;  // read right to left: not judged
    const std::string wanted = comparable_letters(points);
    if (wanted.empty()) return true;
    std::vector<std::size_t> shown = glyphs_between(low, high);
    // A raised or lowered mark the line held (a footnote's number, an exponent) is not read as
    // part of it, as the pick does not read it so, wherever along the line it now stands.
    std::erase_if(shown, [&](std::size_t i) {
      const PageGlyph& g = in_.glyphs_after[i];
      const float off = std::fabs(g.origin_y - baseline);
      return off > 0.3f * size && off <= 0.6f * size && was_a_mark_of_the_line(g, left, right);
    });
    std::u32string letters, read;
    std::vector<std::size_t> owner;  // which of `shown` each code point of `read` comes from
    for (std::size_t k = 0; k < shown.size(); ++k) {
      const char32_t c = in_.glyphs_after[shown[k]].c;
      letters.push_back(c);
      for (char32_t part : utf8_code_points(comparable_letters(std::u32string(1, c)))) read.push_back(part), owner.push_back(k);
    }
    const std::string whole = comparable_letters(letters);
    const std::size_t at = whole.find(wanted);
    if (at == std::string::npos) return false;
    // Blanks are judged where the letters map one to one onto the shown characters.
    const std::u32string wanted_points = utf8_code_points(wanted);
    const std::size_t start = read.find(wanted_points);
    if (utf8_from_code_points(read) != whole || start == std::u32string::npos) return true;
    std::size_t typed_at = start;
    std::u32string word;
    std::vector<std::size_t> word_ends;  // in `read`, after each typed word
    for (char32_t c : points) {
      if (!is_unicode_white_space(c)) {
        word.push_back(c);
        continue;
      }
      if (word.empty()) continue;
      typed_at += utf8_code_points(comparable_letters(word)).size();
      word_ends.push_back(typed_at);
      word.clear();
    }
    for (std::size_t end : word_ends) {
      if (end >= start + wanted_points.size()) break;
      const std::size_t a = owner[end - 1], b = owner[end];
      if (a == b) return false;  // one glyph across a typed blank
      if (!apart(shown, a, b, false)) return false;
    }
    // Other text on the same baseline (the next table cell, a column beside) must stay a word of
    // its own: the typed text may not come to touch it at either end.
    const std::size_t end = start + wanted_points.size();
    if (start > 0 && owner[start - 1] != owner[start] && !apart(shown, owner[start - 1], owner[start], true) &&
        !ran_on_before(low, high, left, right, true)) return false;
    if (end < read.size() && owner[end - 1] != owner[end] && !apart(shown, owner[end - 1], owner[end], true) &&
        !ran_on_before(low, high, left, right, false)) return false;
    return true;
  }

  // Two neighbouring shown characters read as separate words, unless both stand where the page had
  // them: the eye needs a tenth of the size between their ink (of the smaller one's size when they
  // are of different texts, so that a tall symbol beside the line asks no more room than the
  // line's own letters), and a text reader a gap between their advances (a glyph's advance may
  // reach well past its ink).
  bool apart(const std::vector<std::size_t>& shown, std::size_t a, std::size_t b, bool of_different_texts) const {
    if (!is_fresh(shown[a]) && !is_fresh(shown[b])) return true;
    const PageGlyph& left = with_advance(shown, a, -1);
    const PageGlyph& right = with_advance(shown, b, +1);
    const float l = std::fabs(left.size), r = std::fabs(right.size);
    return ink_gap(in_.after, left, right) >= 0.1f * (of_different_texts ? std::fmin(l, r) : std::fmax(l, r)) &&
           advances_apart(left, right);
  }

  // How a text reader splits words: a character of the same size on the same baseline joins the
  // word before it unless it starts more than a tenth of that word's size past the end of its
  // advance; pieces of other sizes or baselines are read apart, but those that touch end to end
  // (within a little of the smaller one's size) are read as one word all the same. The reader
  // takes the size from the letters' height: words set narrower (never below 0.6 of their width)
  // keep the line's size for it, though the size read here shrinks with their width.
  static bool advances_apart(const PageGlyph& left, const PageGlyph& right) {
    const float gap = right.box.left - left.box.right;
    const float l = std::fabs(left.size), r = std::fabs(right.size);
    const bool one_size = std::fmin(l, r) >= 0.75f * std::fmax(l, r) && std::fabs(left.origin_y - right.origin_y) <= 0.5f;
    if (one_size) return gap > 0.1f * std::fmax(l, r);
    return std::fabs(gap) > 0.04f * std::fmin(l, r);
  }

  // Before the attempt the line's text ran on into the text beside it at that end (one word the
  // pick split, or letters set each on a baseline of its own): typed text that touches that text
  // there reads as the page did, no new word is joined to it.
  bool ran_on_before(float low, float high, float left, float right, bool at_start) const {
    if (!(right > left)) return false;
    const PageGlyph* inner = nullptr;
    const PageGlyph* outer = nullptr;
    auto middle = [](const PageGlyph& g) { return (g.box.left + g.box.right) / 2; };
    // Nearer the end looked at: further left at the start, further right at the end.
    auto nearer = [&](float a, float b) { return at_start ? a < b : a > b; };
    for (const PageGlyph& b : in_.glyphs_before) {
      if (b.clipped || b.origin_y < low || b.origin_y > high || !(b.box.right - b.box.left > kSamePlace)) continue;
      const float m = middle(b);
      if (m >= left && m <= right) {
        if (!inner || nearer(m, middle(*inner))) inner = &b;
      } else if (at_start ? m < left : m > right) {
        if (!outer || nearer(middle(*outer), m)) outer = &b;
      }
    }
    if (!inner || !outer) return false;
    const float em = std::fmin(std::fabs(inner->size), std::fabs(outer->size));
    const PageGlyph& first = at_start ? *outer : *inner;
    const PageGlyph& second = at_start ? *inner : *outer;
    return ink_gap(in_.before, first, second) < 0.1f * em || !advances_apart(first, second);
  }

  bool reads_as_typed() const {
    const app_core::Block& block = in_.block;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const std::string text = line_text(in_.texts, i);
      if (is_blank_text(text) || line_left_as_it_was(block, in_.texts, i)) continue;
      const app_core::BlockLine& line = block.lines[i];
      const float size = std::fabs(line.size);
      const float low = std::fmin(line.rect.bottom, line.baseline - 0.3f * size) - 0.1f;
      const float high = std::fmax(line.rect.top, line.baseline + 0.3f * size) + 0.1f;
      if (!line_reads(text, low, high, line.baseline, size, line.rect.left, line.rect.right)) return false;
    }
    // Texts below the last line: from the last line, or from the last line that was written.
    app_core::Block written = block;
    while (!written.lines.empty() && is_blank_text(line_text(in_.texts, written.lines.size() - 1))) written.lines.pop_back();
    const std::vector<ExtraText> extras = extra_texts_below(block, in_.texts);
    const std::vector<ExtraText> from_written = extra_texts_below(written, in_.texts);
    const float size = block.lines.empty() ? 0 : std::fabs(block.lines.back().size);
    auto reads_at = [&](const ExtraText& extra) {
      // Nothing the page had is read out of a text set below the block.
      return line_reads(extra.text, extra.baseline - 0.3f * size, extra.baseline + 0.3f * size, extra.baseline, size,
                        0.0f, -1.0f);
    };
    for (std::size_t i = 0; i < extras.size(); ++i) {
      if (!reads_at(extras[i]) && !(i < from_written.size() && reads_at(from_written[i]))) return false;
    }
    return true;
  }

  const TextLandingInputs& in_;
  std::vector<PageRect> line_boxes_;
  std::vector<Rgba> papers_;
  std::vector<std::size_t> fresh_;              // after the attempt: new or moved
  std::vector<std::size_t> kept_;               // after the attempt: where they stood, in sight
  std::vector<std::size_t> gone_from_outside_;  // before: left their place outside the lines
  std::vector<std::size_t> left_place_;         // before: in sight, and not where they stood after
  std::vector<std::size_t> newly_clipped_;      // after: outside their clip, and not so before
};

}  // namespace

TextLanding judge_text_landing(const TextLandingInputs& inputs) {
  if (inputs.before.width != inputs.after.width || inputs.before.height != inputs.after.height) return TextLanding::Sound;
  return Landing(inputs).verdict();
}

std::string_view text_landing_reason(TextLanding landing) {
  switch (landing) {
    case TextLanding::Sound: return "lands soundly";
    case TextLanding::PrintsOverText: return "would print over other text on it";
    case TextLanding::PushesTextOutOfSight: return "would push text on it out of sight";
    case TextLanding::NotShownAsTyped: return "would not show the new text as typed";
  }
  return "lands soundly";
}

const char* text_landing_sentence(TextLanding landing) {
  switch (landing) {
    case TextLanding::PrintsOverText: return kPrintsOverTextSentence;
    case TextLanding::PushesTextOutOfSight: return kPushesOutOfSightSentence;
    case TextLanding::NotShownAsTyped: return kNotShownAsTypedSentence;
    case TextLanding::Sound: break;
  }
  return kNotShownAsTypedSentence;
}

}  // namespace pdf_engine
