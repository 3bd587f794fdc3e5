#include "fonts/font_matching.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "fonts/font_aliases.hpp"
#include "fonts/ink_measures.hpp"
#include "fonts/unicode_text.hpp"

namespace pdf_engine {

namespace {

constexpr std::uint64_t kMaxCanvasPixels = 40'000'000;
constexpr float kProbePixelHeight = 64.0f;
constexpr float kLeastStretch = 0.7f;
constexpr float kMostStretch = 1.45f;
constexpr float kStretchPenalty = 1.2f;
// A face set so that its text stands this many times taller than the line's ink is not the
// line's face (the ink is words spread far apart, or a rule read as text).
constexpr float kMostHeightOverInk = 3.0f;
// How much wider a scan's strokes come out than a crisp rendering's, in pixels.
constexpr float kScanThickening = 0.75f;
// Below these the page text is too small to judge a face by.
constexpr std::uint64_t kLeastAscent = 4;
constexpr std::uint64_t kLeastMaskWidth = 4;

std::uint64_t whole_pixels(double value) {
  const double up = std::ceil(value);
  return up > 0 ? static_cast<std::uint64_t>(up) : 0;
}

}  // namespace

const std::array<KnownFamily, 40> KNOWN_FAMILIES = {{
    {"arial", "Arial", FontClass::Sans, false, false},
    {"arialbold", "Arial", FontClass::Sans, true, false},
    {"arialitalic", "Arial", FontClass::Sans, false, true},
    {"arialbolditalic", "Arial", FontClass::Sans, true, true},
    {"arialnarrow", "Arial Narrow", FontClass::Sans, false, false},
    {"arialnarrowbold", "Arial Narrow", FontClass::Sans, true, false},
    {"calibri", "Calibri", FontClass::Sans, false, false},
    {"calibribold", "Calibri", FontClass::Sans, true, false},
    {"calibriitalic", "Calibri", FontClass::Sans, false, true},
    {"aptos", "Aptos", FontClass::Sans, false, false},
    {"aptosbold", "Aptos", FontClass::Sans, true, false},
    {"segoeui", "Segoe UI", FontClass::Sans, false, false},
    {"segoeuibold", "Segoe UI", FontClass::Sans, true, false},
    {"verdana", "Verdana", FontClass::Sans, false, false},
    {"verdanabold", "Verdana", FontClass::Sans, true, false},
    {"tahoma", "Tahoma", FontClass::Sans, false, false},
    {"tahomabold", "Tahoma", FontClass::Sans, true, false},
    {"trebuchetms", "Trebuchet MS", FontClass::Sans, false, false},
    {"trebuchetmsbold", "Trebuchet MS", FontClass::Sans, true, false},
    {"centurygothic", "Century Gothic", FontClass::Sans, false, false},
    {"centurygothicbold", "Century Gothic", FontClass::Sans, true, false},
    {"timesnewroman", "Times New Roman", FontClass::Serif, false, false},
    {"timesnewromanbold", "Times New Roman", FontClass::Serif, true, false},
    {"timesnewromanitalic", "Times New Roman", FontClass::Serif, false, true},
    {"timesnewromanbolditalic", "Times New Roman", FontClass::Serif, true, true},
    {"georgia", "Georgia", FontClass::Serif, false, false},
    {"georgiabold", "Georgia", FontClass::Serif, true, false},
    {"cambria", "Cambria", FontClass::Serif, false, false},
    {"cambriabold", "Cambria", FontClass::Serif, true, false},
    {"garamond", "Garamond", FontClass::Serif, false, false},
    {"garamondbold", "Garamond", FontClass::Serif, true, false},
    {"bookantiqua", "Book Antiqua", FontClass::Serif, false, false},
    {"bookantiquabold", "Book Antiqua", FontClass::Serif, true, false},
    {"palatinolinotype", "Palatino Linotype", FontClass::Serif, false, false},
    {"palatinolinotypebold", "Palatino Linotype", FontClass::Serif, true, false},
    {"couriernew", "Courier New", FontClass::Mono, false, false},
    {"couriernewbold", "Courier New", FontClass::Mono, true, false},
    {"consolas", "Consolas", FontClass::Mono, false, false},
    {"consolasbold", "Consolas", FontClass::Mono, true, false},
    {"lucidaconsole", "Lucida Console", FontClass::Mono, false, false},
}};

std::optional<GlyphMask> render_text_mask(const GlyphRasteriser& font, std::string_view text, float pixel_height) {
  const double height_units = static_cast<double>(font.ascender()) - font.descender();
  const double scale = pixel_height / height_units;
  const double baseline = font.ascender() * scale + 2.0;

  // Lay the glyphs out along the pen.
  struct Placed {
    std::uint32_t glyph;
    double pen;
  };
  std::vector<Placed> placed;
  double pen = 2.0;
  std::uint32_t previous = 0;
  bool first = true;
  for (const char32_t c : utf8_code_points(text)) {
    const std::uint32_t glyph = font.glyph_id(c);
    if (!first) pen += static_cast<double>(font.kerning(previous, glyph)) * scale;
    placed.push_back({glyph, pen});
    pen += static_cast<double>(font.advance(glyph).value_or(0)) * scale;
    previous = glyph;
    first = false;
  }

  const std::uint64_t width = whole_pixels(pen + 2.0) + 1;
  const std::uint64_t height = whole_pixels(baseline - font.descender() * scale + 2.0) + 1;
  if (width > kMaxCanvasPixels || height > kMaxCanvasPixels || width * height > kMaxCanvasPixels) return std::nullopt;

  // Coverage summed per pixel and cut at 1, then ink where it reaches one half.
  std::vector<float> canvas(width * height, 0.0f);
  for (const Placed& p : placed) {
    const auto coverage = font.rasterise(p.glyph, pixel_height, static_cast<float>(p.pen), static_cast<float>(baseline));
    if (!coverage) continue;
    for (std::uint32_t y = 0; y < coverage->height; ++y) {
      const std::int64_t row = coverage->top + y;
      if (row < 0 || row >= static_cast<std::int64_t>(height)) continue;
      for (std::uint32_t x = 0; x < coverage->width; ++x) {
        const std::int64_t column = coverage->left + x;
        if (column < 0 || column >= static_cast<std::int64_t>(width)) continue;
        float& pixel = canvas[static_cast<std::uint64_t>(row) * width + static_cast<std::uint64_t>(column)];
        pixel = std::min(1.0f, pixel + coverage->coverage[static_cast<std::size_t>(y) * coverage->width + x]);
      }
    }
  }
  InkMask ink{std::vector<std::uint8_t>(width * height, 0), width, height};
  std::uint64_t left = width, right = 0, top = height, bottom = 0;
  for (std::uint64_t y = 0; y < height; ++y) {
    for (std::uint64_t x = 0; x < width; ++x) {
      if (canvas[y * width + x] < 0.5f) continue;
      ink.pixels[y * width + x] = 1;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (top == height) return std::nullopt;
  const double baseline_row = std::round(baseline);
  if (baseline_row < static_cast<double>(top)) return std::nullopt;
  return GlyphMask{crop_mask(ink, {left, top, right + 1, bottom + 1}), static_cast<std::uint64_t>(baseline_row) - top};
}

namespace {

// The column spans of a mask's words: runs of columns holding ink, split where a gap of blank
// columns is at least a quarter of the text's height above its baseline (a space; the gaps
// between letters are narrower).
std::vector<std::pair<std::uint64_t, std::uint64_t>> word_spans(const InkMask& mask, std::uint64_t ascent) {
  std::vector<std::uint8_t> inked(mask.width, 0);
  for (std::uint64_t row = 0; row < mask.height; ++row) {
    for (std::uint64_t column = 0; column < mask.width; ++column) inked[column] |= mask.pixels[row * mask.width + column];
  }
  const std::uint64_t least_gap = std::max<std::uint64_t>(2, (ascent + 3) / 4);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // first, end (exclusive)
  std::uint64_t column = 0;
  while (column < mask.width) {
    if (inked[column] == 0) {
      ++column;
      continue;
    }
    std::uint64_t end = column;
    std::uint64_t blank = 0;
    for (std::uint64_t c = column; c < mask.width; ++c) {
      if (inked[c] != 0) {
        end = c + 1;
        blank = 0;
      } else if (++blank >= least_gap) {
        break;
      }
    }
    spans.emplace_back(column, end);
    column = end;
  }
  return spans;
}

// For each page column, the rendered column compared with it. Words set with other spaces
// between them than the face's own (justified lines, spacing set by hand) would slide out of
// step: when both hold the same number of words, each word is stretched onto its own, and the
// space between two words onto the space between them. Otherwise the rendering is stretched
// evenly over the page's width.
std::vector<std::uint64_t> rendered_columns(const InkMask& page, std::uint64_t page_ascent, const GlyphMask& rendered) {
  const std::uint64_t page_width = page.width;
  const std::uint64_t rendered_width = rendered.mask.width;
  std::vector<std::uint64_t> columns(page_width);
  for (std::uint64_t x = 0; x < page_width; ++x) columns[x] = x * rendered_width / page_width;
  const auto page_words = word_spans(page, page_ascent);
  const auto rendered_words = word_spans(rendered.mask, rendered.baseline);
  if (page_words.size() < 2 || page_words.size() != rendered_words.size()) return columns;
  // Knots at every word's first and end column, and at both edges.
  std::vector<std::pair<double, double>> knots{{0.0, 0.0}};
  for (std::size_t i = 0; i < page_words.size(); ++i) {
    knots.emplace_back(static_cast<double>(page_words[i].first), static_cast<double>(rendered_words[i].first));
    knots.emplace_back(static_cast<double>(page_words[i].second), static_cast<double>(rendered_words[i].second));
  }
  knots.emplace_back(static_cast<double>(page_width), static_cast<double>(rendered_width));
  std::size_t k = 0;
  for (std::uint64_t x = 0; x < page_width; ++x) {
    const double at = static_cast<double>(x);
    while (k + 2 < knots.size() && knots[k + 1].first <= at) ++k;
    const auto [x0, r0] = knots[k];
    const auto [x1, r1] = knots[k + 1];
    const double r = x1 > x0 ? r0 + (at - x0) * (r1 - r0) / (x1 - x0) : r0;
    columns[x] = std::min(rendered_width - 1, static_cast<std::uint64_t>(std::max(0.0, r)));
  }
  return columns;
}

}  // namespace

float mask_overlap(const InkMask& page, std::uint64_t page_ascent, const GlyphMask& rendered) {
  const auto page_height = static_cast<std::int64_t>(page.height);
  const auto rendered_height = static_cast<std::int64_t>(rendered.mask.height);
  const auto ascent = static_cast<std::int64_t>(page_ascent);
  const auto rendered_ascent = static_cast<std::int64_t>(rendered.baseline);
  const std::int64_t first = -std::max(ascent, rendered_ascent);
  const std::int64_t end = std::max(page_height - ascent, rendered_height - rendered_ascent);
  const std::uint64_t page_width = page.width;
  const std::uint64_t rendered_width = rendered.mask.width;
  if (page_width == 0 || rendered_width == 0) return 0.0f;
  const std::vector<std::uint64_t> columns = rendered_columns(page, page_ascent, rendered);
  std::uint64_t both = 0, either = 0;
  for (std::int64_t r = first; r < end; ++r) {
    const std::int64_t page_row = ascent + r;
    const std::int64_t rendered_row = rendered_ascent + r;
    const bool page_in = page_row >= 0 && page_row < page_height;
    const bool rendered_in = rendered_row >= 0 && rendered_row < rendered_height;
    for (std::uint64_t x = 0; x < page_width; ++x) {
      const bool page_ink = page_in && page.pixels[static_cast<std::uint64_t>(page_row) * page_width + x] != 0;
      const std::uint64_t rx = columns[x];
      const bool rendered_ink =
          rendered_in && rendered.mask.pixels[static_cast<std::uint64_t>(rendered_row) * rendered_width + rx] != 0;
      both += page_ink && rendered_ink;
      either += page_ink || rendered_ink;
    }
  }
  return either == 0 ? 0.0f : static_cast<float>(both) / static_cast<float>(either);
}

namespace {

// One installed file scored against the page text.
struct Scored {
  float size = 0, stretch = 0, score = 0, em = 0;
  std::optional<float> stroke;  // of the text rendered at the fitted size
};

struct Candidate {
  const KnownFamily* row;
  std::filesystem::path path;
  Scored scored;
};

// How a face's size is found from the page text: by the height of its ink above the baseline,
// or, where raised marks (x², a footnote's number) make that height misleading, by its width.
enum class SizeBy { Ascent, Width };

std::optional<Scored> score_file(const std::filesystem::path& path, std::string_view text, const InkMask& page,
                                 std::uint64_t ascent, SizeBy size_by) {
  const auto font = GlyphRasteriser::read(path);
  if (!font) return std::nullopt;
  const auto probe = render_text_mask(*font, text, kProbePixelHeight);
  if (!probe) return std::nullopt;
  const float size =
      size_by == SizeBy::Ascent
          ? static_cast<float>(ascent) * kProbePixelHeight / static_cast<float>(std::max<std::uint64_t>(probe->baseline, 1))
          : static_cast<float>(page.width) * kProbePixelHeight / static_cast<float>(std::max<std::uint64_t>(probe->mask.width, 1));
  // Set at the ink's width, words spread far apart would be set thousands of pixels tall, and
  // rendering every installed face at that size takes minutes.
  if (static_cast<float>(probe->mask.height) * size / kProbePixelHeight > kMostHeightOverInk * static_cast<float>(page.height))
    return std::nullopt;
  const auto fitted = render_text_mask(*font, text, size);
  if (!fitted) return std::nullopt;
  const float stretch = static_cast<float>(page.width) / static_cast<float>(fitted->mask.width);
  if (stretch < kLeastStretch || stretch > kMostStretch) return std::nullopt;
  const float score = mask_overlap(page, ascent, *fitted) - kStretchPenalty * std::fabs(std::log(stretch));
  const float em =
      size * static_cast<float>(font->units_per_em()) / static_cast<float>(font->ascender() - font->descender());
  return Scored{size, stretch, score, em, stroke_width(fitted->mask)};
}

// How far a rendering's strokes are from the page's, in pixels either way. The page's ink went
// through a scanner's blur and a threshold, which widen each stroke by about a pixel more than
// the crisp rendering's half-coverage edge.
float stroke_distance(const Scored& scored, float page_stroke) {
  return std::fabs(*scored.stroke - (page_stroke - kScanThickening));
}

// Whether the other weight of the same family (bold for regular, regular for bold, the same
// slant) was rendered with strokes nearer the page's: then this row has the wrong weight.
bool other_weight_is_nearer(const Candidate& candidate, const std::vector<Candidate>& all,
                            std::optional<float> page_stroke) {
  if (!page_stroke || !(*page_stroke > 0) || !candidate.scored.stroke) return false;
  for (const Candidate& other : all) {
    if (other.row->family != candidate.row->family || other.row->italic != candidate.row->italic ||
        other.row->bold == candidate.row->bold || !other.scored.stroke) {
      continue;
    }
    if (stroke_distance(other.scored, *page_stroke) < stroke_distance(candidate.scored, *page_stroke)) return true;
  }
  return false;
}

}  // namespace

std::optional<FontMatch> match_installed_font(const FontFileFinder& find_font, std::string_view text,
                                              const InkAnalysis& analysis, std::uint64_t ascent) {
  const std::string_view wanted = trim_unicode_white_space(text);
  if (ascent < kLeastAscent || wanted.empty() || analysis.mask.width < kLeastMaskWidth) return std::nullopt;

  // The rules of a frame or a table beside the text are no part of its face.
  const std::optional<TextWithoutRules> text_alone = without_rules(analysis.mask);
  const InkMask& ink = text_alone ? text_alone->mask : analysis.mask;
  if (text_alone) ascent = std::max<std::uint64_t>(text_alone->baseline, 1);
  // A line scanned askew is compared levelled, with its own baseline found again.
  const std::optional<LevelledLine> levelled = level_line(ink);
  const InkMask& page = levelled ? levelled->mask : ink;
  if (levelled) ascent = std::max<std::uint64_t>(levelled->baseline, 1);

  // Stretched to a proportional line's width, a monospaced face's even glyphs can still overlap
  // it well: a mono row stands only for letters on an even pitch.
  const bool even_pitch = letters_on_even_pitch(page);

  // Rows whose key finds the same file score the same; each file is rendered once per call.
  const auto score_rows = [&](SizeBy size_by) {
    std::map<std::filesystem::path, std::optional<Scored>> by_file;
    std::vector<Candidate> candidates;
    for (const KnownFamily& row : KNOWN_FAMILIES) {
      if (row.font_class == FontClass::Mono && !even_pitch) continue;
      const auto path = find_font(row.key);
      if (!path) continue;
      auto [entry, fresh] = by_file.try_emplace(*path);
      if (fresh) entry->second = score_file(*path, wanted, page, ascent, size_by);
      if (entry->second) candidates.push_back({&row, *path, *entry->second});
    }
    return candidates;
  };
  std::vector<Candidate> candidates = score_rows(SizeBy::Ascent);
  // Every face set at the ink's height came out far wider or narrower than the page text: the
  // height was taken from raised marks, and the text's width gives the size instead.
  if (candidates.empty()) candidates = score_rows(SizeBy::Width);

  // Thick strokes overlap a blurred or misplaced page text better than thin ones, so the
  // overlap alone leans to bold: within a family the stroke weight decides bold or regular,
  // and the overlap decides among what is left.
  const std::optional<float> page_stroke = stroke_width(page);
  std::optional<FontMatch> best;
  for (const Candidate& candidate : candidates) {
    if (other_weight_is_nearer(candidate, candidates, page_stroke)) continue;
    const Scored& scored = candidate.scored;
    if (!best || scored.score > best->score) {
      best = FontMatch{candidate.path, candidate.row, scored.em, scored.stretch, scored.score};
    }
  }
  return best;
}

std::optional<std::filesystem::path> installed_family_file(const FontIndex& index, std::string_view key) {
  for (const std::string& candidate : keys_with_stand_ins(std::string(key))) {
    if (auto found = find_font_by_key(index, candidate)) return found->path;
  }
  return std::nullopt;
}

std::optional<FontMatch> match_installed_font(const FontIndex& index, std::string_view text,
                                              const InkAnalysis& analysis, std::uint64_t ascent) {
  return match_installed_font([&index](std::string_view key) { return installed_family_file(index, key); }, text,
                              analysis, ascent);
}

}  // namespace pdf_engine
