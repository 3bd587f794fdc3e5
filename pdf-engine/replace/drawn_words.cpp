#include "replace/drawn_words.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "editor/open_document.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "fonts/unicode_text.hpp"
#include "raster/page_render.hpp"
#include "replace/page_objects.hpp"
#include "replace/scanned_words.hpp"
#include "replace/word_weight.hpp"

namespace pdf_engine {

namespace {

// The line is read again at the resolution a pick reads it.
constexpr float kWordsScale = 4.0f;
// The cover reaches this share of the blank into the gap beside a kept word: the kept word's
// softened edge stays clear of it.
constexpr float kCoverIntoGap = 0.6f;
// New words may come this share of the old blank nearer to a kept word than the old ones did.
constexpr float kBlankGiven = 0.4f;

// New words may be set this much narrower than the scan's letters to keep the words after them.
constexpr float kNarrowestSetting = 0.85f;
constexpr int kNarrowingRounds = 4;

struct Word {
  std::size_t start = 0;  // code points of the text
  std::size_t end = 0;
};

std::vector<Word> word_places(const std::u32string& text) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < text.size();) {
    if (is_unicode_white_space(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !is_unicode_white_space(text[end])) ++end;
    words.push_back({i, end});
    i = end;
  }
  return words;
}

std::vector<std::string> words_in(const std::u32string& text, const std::vector<Word>& places) {
  std::vector<std::string> out;
  for (const Word& word : places) out.push_back(utf8_from_code_points(text.substr(word.start, word.end - word.start)));
  return out;
}

// Old words [from, to) covered, and the new words that take their place.
struct Span {
  std::size_t from = 0;
  std::size_t to = 0;
};

std::vector<Span> spans_to_try(const ChangedWords& changed, std::size_t words, app_core::Align align) {
  std::vector<Span> spans;
  const auto add = [&](Span span) {
    if (span.from >= span.to || (span.from == 0 && span.to == words)) return;
    const bool held = std::any_of(spans.begin(), spans.end(),
                                  [&](const Span& s) { return s.from == span.from && s.to == span.to; });
    if (!held) spans.push_back(span);
  };
  // New words in the middle of the line with none of their own to replace need the room of a
  // neighbour; old words going without new ones leave their blank behind unless at an end.
  const bool nothing_new = changed.new_end == changed.first;
  const bool at_an_end = changed.first == 0 || changed.old_end == words;
  if (!nothing_new || at_an_end) add({changed.first, changed.old_end});
  if (align != app_core::Align::Right) add({changed.first, words});
  if (align != app_core::Align::Left) add({0, changed.old_end});
  return spans;
}

std::optional<PageRect> union_of_objects(const PdfiumCalls& library, FPDF_PAGE page, int from, int to) {
  std::optional<PageRect> out;
  for (int i = from; i < to; ++i) {
    auto rect = page_object_rect(library, page, i);
    if (!rect) return std::nullopt;
    if (!out) {
      out = *rect;
    } else {
      out->left = std::min(out->left, rect->left);
      out->right = std::max(out->right, rect->right);
      out->bottom = std::min(out->bottom, rect->bottom);
      out->top = std::max(out->top, rect->top);
    }
  }
  return out;
}

EngineResult<void> remove_from(const PdfiumCalls& library, FPDF_PAGE page, int from) {
  const int count = library.FPDFPage_CountObjects(page);
  std::vector<std::size_t> added;
  for (int i = from; i < count; ++i) added.push_back(static_cast<std::size_t>(i));
  return remove_objects(library, page, added);
}

std::u32string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to, bool inside) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if ((i >= from && i < to) != inside) continue;
    out += (out.empty() ? "" : " ") + words[i];
  }
  return utf8_code_points(out);
}

std::optional<float> boldness_of(const std::vector<ScannedWord>& scanned, const std::vector<std::string>& words,
                                 Span span, bool inside, const GlyphRasteriser& regular, const GlyphRasteriser& bold) {
  std::vector<const InkMask*> masks;
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    if ((i >= span.from && i < span.to) == inside) masks.push_back(&scanned[i].ink);
  }
  if (masks.empty()) return std::nullopt;
  return boldness(masks_side_by_side(masks), joined(words, span.from, span.to, inside), regular, bold);
}

// The words of the span are of the other weight: the context to draw them with, else none.
std::optional<DrawnLineContext> other_weight_context(const DrawnLineContext& context, const LineWeights& weights,
                                                     const std::vector<ScannedWord>& scanned,
                                                     const std::vector<std::string>& words, Span span) {
  if (weights.other_fonts.empty() || context.fonts.empty()) return std::nullopt;
  const auto line_face = GlyphRasteriser::read(context.fonts.front().path);
  const auto other_face = GlyphRasteriser::read(weights.other_fonts.front().path);
  if (line_face == nullptr || other_face == nullptr) return std::nullopt;
  const GlyphRasteriser& regular = weights.line_bold ? *other_face : *line_face;
  const GlyphRasteriser& bold = weights.line_bold ? *line_face : *other_face;
  const auto changed = boldness_of(scanned, words, span, true, regular, bold);
  const auto kept = boldness_of(scanned, words, span, false, regular, bold);
  if (changed_words_bold(weights.line_bold, changed, kept) == weights.line_bold) return std::nullopt;

  DrawnLineContext other = context;
  other.fonts = weights.other_fonts;
  other.first_family = weights.other_fonts.front().family;
  if (context.font_bytes) {
    auto bytes = read_whole_file(weights.other_fonts.front().path);
    if (!bytes) return std::nullopt;
    other.font_bytes = std::move(bytes).value();
  }
  return other;
}

// A line whose scan is this much thinner than its face draws is set in a thinner face, when one
// comes nearer: the whole line is judged, and a new word alone may stand further off.
constexpr float kThinnerThanFace = 0.92f;

// The line's strokes are plainly thinner than those of the face it is set in, and a thinner
// installed face comes nearer to them: the context to set the line's weight in, else none. Both
// are judged as drawn at the line's size, so that the face's crisp strokes are set against the
// scan's softened ones as they will stand side by side. Page letters keep their own strokes.
std::optional<DrawnLineContext> thin_stroke_context(const DrawnLineContext& context, const LineWeights& weights,
                                                    const std::vector<ScannedWord>& scanned,
                                                    const std::vector<std::string>& words, float size) {
  if (context.font_bytes || context.fonts.empty() || weights.thin_fonts.empty()) return std::nullopt;
  std::vector<const InkMask*> masks;
  for (const ScannedWord& word : scanned) masks.push_back(&word.ink);
  const InkMask ink = masks_side_by_side(masks);
  const std::u32string text = joined(words, 0, words.size(), true);
  const auto line_face = GlyphRasteriser::read(context.fonts.front().path);
  if (line_face == nullptr) return std::nullopt;
  const float line_width = em_width(*line_face, text);
  const auto against_line = stroke_against_face(ink, text, *line_face, {size, context.stretch, kWordsScale});
  if (!against_line || *against_line >= kThinnerThanFace || !(line_width > 0)) return std::nullopt;
  DrawnLineContext thin = context;
  float best_distance = std::fabs(std::log(*against_line));
  bool found = false;
  for (const InstalledFont& font : weights.thin_fonts) {
    const auto face = GlyphRasteriser::read(font.path);
    if (face == nullptr) continue;
    const float width = em_width(*face, text);
    if (!(width > 0)) continue;
    // The thin face stretched to the width the line's face has on the scan.
    const float stretch = context.stretch * line_width / width;
    const auto against = stroke_against_face(ink, text, *face, {size, stretch, kWordsScale});
    if (!against || !(std::fabs(std::log(*against)) < best_distance)) continue;
    best_distance = std::fabs(std::log(*against));
    found = true;
    // Characters the thin face lacks are set in the line's own fonts.
    thin.fonts = {font};
    thin.fonts.insert(thin.fonts.end(), context.fonts.begin(), context.fonts.end());
    thin.first_family = font.family;
    thin.stretch = stretch;
  }
  if (!found) return std::nullopt;
  return thin;
}

// The cover and the room of the span: the cover runs from inside the blank before its first
// word to inside the blank after its last, the whole line box at a line's end; the new words
// may not come nearer to a kept word than the room allows.
struct SpanPlace {
  PageRect cover;
  float room_left = -std::numeric_limits<float>::infinity();
  float room_right = std::numeric_limits<float>::infinity();
};

SpanPlace place_of(const std::vector<ScannedWord>& scanned, Span span, const PageRect& line_box) {
  SpanPlace place{line_box};
  if (span.from > 0) {
    const float before = scanned[span.from - 1].right;
    const float gap = scanned[span.from].left - before;
    place.cover.left = scanned[span.from].left - kCoverIntoGap * gap;
    place.room_left = before + kBlankGiven * gap;
  }
  if (span.to < scanned.size()) {
    const float after = scanned[span.to].left;
    const float gap = after - scanned[span.to - 1].right;
    place.cover.right = scanned[span.to - 1].right + kCoverIntoGap * gap;
    place.room_right = after - kBlankGiven * gap;
  }
  return place;
}

// How much narrower the placed words must be to stand within the room, a little to spare.
float share_that_fits(const PageRect& placed, const SpanPlace& place) {
  const float width = placed.right - placed.left;
  if (!(width > 0)) return 0;
  const float room = std::fmin(place.room_right, placed.right) - std::fmax(place.room_left, placed.left);
  return 0.99f * room / width;
}

// The kept words again as invisible text, each where it stands and as wide as its ink (its
// letters then lie over its own ink), so that the line still reads, searches and copies whole.
EngineResult<void> rewrite_kept_words(DrawnLineContext& context, Document& document, FPDF_PAGE page,
                                      const app_core::BlockLine& line, const std::vector<ScannedWord>& scanned,
                                      const std::vector<std::string>& words, Span span) {
  const PdfiumCalls& library = pdfium();
  const auto write = [&](std::size_t from, std::size_t to) -> EngineResult<void> {
    if (from >= to) return {};
    const std::string text = utf8_from_code_points(joined(words, from, to, true));
    const float left = scanned[from].left;
    const float width = scanned[to - 1].right - left;
    float stretch = context.stretch;
    for (int round = 0; round < 2; ++round) {
      const int before = library.FPDFPage_CountObjects(page);
      auto written = set_invisible_text(context, document, page, text, line.size, stretch, left, line.baseline);
      if (!written) return written;
      if (library.FPDFPage_CountObjects(page) == before) return {};
      auto placed = page_object_rect(library, page, before);
      if (!placed) return engine_failure(std::move(placed).error());
      const float set_width = placed->right - placed->left;
      if (round == 1 || !(set_width > 0) || std::fabs(set_width - width) <= 0.02f * width) return {};
      auto removed = remove_from(library, page, before);
      if (!removed) return removed;
      stretch *= width / set_width;
    }
    return {};
  };
  for (std::size_t i = 0; i < scanned.size(); ++i) {
    if (i >= span.from && i < span.to) continue;
    auto written = write(i, i + 1);
    if (!written) return written;
  }
  return {};
}

}  // namespace

ChangedWords changed_words(const std::vector<std::string>& old_words, const std::vector<std::string>& new_words) {
  std::size_t first = 0;
  while (first < old_words.size() && first < new_words.size() && old_words[first] == new_words[first]) ++first;
  std::size_t old_end = old_words.size(), new_end = new_words.size();
  while (old_end > first && new_end > first && old_words[old_end - 1] == new_words[new_end - 1]) {
    --old_end;
    --new_end;
  }
  return {first, old_end, new_end};
}

EngineResult<bool> set_changed_words(DrawnLineContext& context, const LineWeights& weights, Document& document,
                                     FPDF_PAGE page, const app_core::BlockLine& line, const std::string& text,
                                     Rgba paper, bool write_kept_words) {
  const std::u32string old_text = utf8_code_points(line.text);
  const std::u32string new_text = utf8_code_points(text);
  const std::vector<Word> old_places = word_places(old_text);
  const std::vector<Word> new_places = word_places(new_text);
  const std::vector<std::string> old_words = words_in(old_text, old_places);
  const ChangedWords changed = changed_words(old_words, words_in(new_text, new_places));
  const std::size_t kept = changed.first + (old_words.size() - changed.old_end);
  if (kept == 0 || changed.first == old_words.size()) return false;
  const std::vector<Span> spans = spans_to_try(changed, old_words.size(), context.align);
  if (spans.empty()) return false;

  const PdfiumCalls& library = pdfium();
  const PageRect box = line_box(line);
  const float margin = 0.5f * std::fabs(box.top - box.bottom);
  auto rendered = render_page_region(library, page, document.pdf.form(), box.left - margin, box.bottom - margin,
                                     box.right + margin, box.top + margin, kWordsScale);
  if (!rendered) return false;
  std::vector<std::size_t> characters;
  for (const Word& word : old_places) characters.push_back(word.end - word.start);
  const auto scanned = scanned_words(*rendered, PageRect{line.rect.left, line.rect.bottom, line.rect.right, line.rect.top},
                                     characters);
  if (!scanned) return false;

  const std::optional<DrawnLineContext> thin = thin_stroke_context(context, weights, *scanned, old_words, line.size);
  for (const Span& span : spans) {
    // The new words standing for old words [from, to).
    const std::size_t new_from = span.from;
    const std::size_t new_to = span.to + changed.new_end - changed.old_end;
    std::string piece;
    if (new_to > new_from) {
      piece = utf8_from_code_points(
          new_text.substr(new_places[new_from].start, new_places[new_to - 1].end - new_places[new_from].start));
    }
    const SpanPlace place = place_of(*scanned, span, box);
    // New words a little wider than the room they replace are set a little narrower first,
    // so that the words after them can stay as the scan shows them.
    // Letters cut from the page keep their own width, so their line narrows less than its pen's
    // steps: a few rounds close in on the setting that fits.
    float narrowing = 1;
    for (int round = 0; round < kNarrowingRounds; ++round) {
      const int before = library.FPDFPage_CountObjects(page);
      const std::u32string missing_before = context.missing_letters;
      const NoteList notes_before = context.notes != nullptr ? *context.notes : NoteList{};

      auto covered = cover_rect(library, page, place.cover, paper);
      if (!covered) return engine_failure(std::move(covered).error());
      bool fits = true;
      std::optional<PageRect> placed;
      if (!piece.empty()) {
        app_core::BlockLine part = line;
        part.text = piece;
        part.rect.left = (*scanned)[span.from].left;
        part.rect.right = (*scanned)[span.to - 1].right;
        std::optional<DrawnLineContext> other = other_weight_context(context, weights, *scanned, old_words, span);
        if (!other && thin) other = thin;
        DrawnLineContext& used = other ? *other : context;
        const float stretch = used.stretch;
        used.stretch = stretch * narrowing;
        auto drawn = set_drawn_line(used, document, page, piece, part, line.baseline);
        used.stretch = stretch;
        if (other) context.missing_letters = other->missing_letters;
        if (drawn) placed = union_of_objects(library, page, before + 1, library.FPDFPage_CountObjects(page));
        fits = placed && placed->left >= place.room_left && placed->right <= place.room_right;
      }
      if (fits) {
        if (!write_kept_words) return true;
        auto rewritten = rewrite_kept_words(context, document, page, line, *scanned, old_words, span);
        if (!rewritten) return engine_failure(std::move(rewritten).error());
        return true;
      }
      auto removed = remove_from(library, page, before);
      if (!removed) return engine_failure(std::move(removed).error());
      context.missing_letters = missing_before;
      if (context.notes != nullptr) *context.notes = notes_before;
      if (!placed) break;
      const float factor = narrowing * share_that_fits(*placed, place);
      if (!(factor >= kNarrowestSetting) || factor >= narrowing) break;
      narrowing = factor;
    }
  }
  return false;
}

}  // namespace pdf_engine
