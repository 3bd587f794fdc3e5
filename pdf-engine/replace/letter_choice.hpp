#pragma once
// Which letter cut from the page stands in for one laid-out glyph of new text, at which scale
// and where: the letters of the same character and a near ink colour are compared with the
// glyph's shape, and the best overlap wins. Positions are pixels of the line at the letters'
// own cut resolution, measured from where the baseline begins, x rightwards and y down.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fonts/glyph_rasteriser.hpp"
#include "ocr/page_letters.hpp"

namespace pdf_engine {

// A laid-out glyph as the choice sees it. The bounds are whole pixels (max exclusive); the
// mask is max(width, 1) by max(height, 1) bytes, rows from the top, placed at (min_x, min_y),
// 1 where the glyph's coverage is at least one half.
struct GlyphFacts {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;
  std::vector<std::uint8_t> mask;

  std::int64_t mask_width() const { return max_x - min_x > 1 ? max_x - min_x : 1; }
  std::int64_t mask_height() const { return max_y - min_y > 1 ? max_y - min_y : 1; }
  float centre() const { return static_cast<float>(min_x + max_x) * 0.5f; }
  float height() const { return static_cast<float>(max_y - min_y); }
};

// The facts of a rasterised glyph (its bounds are the raster's).
GlyphFacts mark_glyph_mask(const GlyphCoverage& glyph);

struct LetterFit {
  float score = 0;
  float scale = 1;
  const PageLetter* letter = nullptr;
};

// A page letter placed in the line: its picture scaled by `scale` has its top-left pixel at
// (x, y). The letter belongs to the page's shared letters, which outlive the line.
struct LetterPiece {
  const PageLetter* letter = nullptr;
  float scale = 1;
  std::int64_t x = 0;
  std::int64_t y = 0;

  // Whole pixels the scaled picture covers.
  std::int64_t scaled_width() const;
  std::int64_t scaled_height() const;
};

// Letters whose ink colour differs from the block's by more than this in a channel are not
// the block's letters.
inline constexpr int kLetterColourTolerance = 60;
// Below this share of common ink a letter does not stand for the glyph.
inline constexpr float kMinLetterOverlap = 0.45f;

// A letter whose strokes, at the scale it is drawn, are this many times thicker or thinner than
// the glyph's is of another weight (regular and bold faces differ by about 1.6).
inline constexpr float kSameWeightStrokeRatio = 1.3f;

// Whether the letter drawn at `scale` has the weight of the glyph: their mean stroke widths
// within that ratio. Glyphs of strokes under 2.5 pixels, and stems or blots, always pass.
bool same_weight(const GlyphFacts& glyph, const PageLetter& letter, float scale);

// The best of `letters` for `character` drawn as `glyph` in `ink`; nothing when none fits.
// Between equal scores the later letter wins.
std::optional<LetterPiece> choose_page_letter(char32_t character, const GlyphFacts& glyph, const Rgb& ink,
                                              std::span<const PageLetter> letters);

// How well `letter` stands for a glyph of ink height `glyph_height`; nothing when its ink height
// is too far off, the shapes overlap too little or the weights differ.
std::optional<LetterFit> letter_fit(float glyph_height, const GlyphFacts& glyph, const PageLetter& letter);

// Whether a letter of ink `letter` may stand in text of ink `block`: within the tolerance in
// each channel.
bool ink_is_near(const Rgb& letter, const Rgb& block);

// The share of common ink of the glyph's mask and the letter scaled by `scale`, centred on the
// glyph's box with its baseline on the line's: pixels inked in both over pixels inked in either.
float shape_overlap(const GlyphFacts& glyph, const PageLetter& letter, float scale);

// The letter scaled by `scale`, placed centred on the glyph's box, its baseline on the line's.
LetterPiece place_letter(const GlyphFacts& glyph, const PageLetter& letter, float scale);

// The letter's coverage (0..1) at a fractional pixel of its own picture, bilinearly; outside
// the picture is paper.
float sample_letter(const PageLetter& letter, float x, float y);

}  // namespace pdf_engine
