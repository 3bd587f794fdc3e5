/*
 * Turns a text into placed pieces and the pieces into a picture. Layout walks the text with a pen
 * in pixels, rasterises each visible glyph where the pen stands, and lets a page or block letter
 * take its place when one matches that raster. Composition then measures the pieces, paints them
 * on a canvas of that extent and reads the ink edges off it. A chosen letter is held by pointer,
 * so the letter spans must outlive the pieces.
 */
#include "replace/letters_layout.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fonts/unicode_text.hpp"
#include "replace/block_letters.hpp"

namespace pdf_engine {

namespace {

// The finite test is needed beside the sign test, because infinity is greater than zero.
bool usable(float value) { return std::isfinite(value) && value > 0; }

PixelBounds joined(const PixelBounds& a, const PixelBounds& b) {
  return {std::min(a.min_x, b.min_x), std::min(a.min_y, b.min_y), std::max(a.max_x, b.max_x),
          std::max(a.max_y, b.max_y)};
}

}  // namespace

// With ascender 1900, descender -500 and 2000 units an em, 10 points at 4 pixels a point give 2400
// / 2000 * 10 * 4 = 48 pixels.
float layout_pixel_height(const GlyphRasteriser& font, const LetterLineStyle& style) {
  const double units_high = static_cast<double>(font.ascender()) - font.descender();
  return static_cast<float>(units_high / font.units_per_em() * style.size * style.pixels_per_point);
}

EngineResult<LaidOutLetters> lay_out_in_letters(const GlyphRasteriser& font, std::u32string_view text,
                                                const LetterLineStyle& style,
                                                std::span<const PageLetter> letters,
                                                std::span<const PageLetter> block_letters) {
  if (!usable(style.size) || !usable(style.stretch) || !usable(style.pixels_per_point)) {
    return engine_failure(kNothingToDraw);
  }
  const double units_high = static_cast<double>(font.ascender()) - font.descender();
  const double pixel_height = layout_pixel_height(font, style);
  // Written as a negated comparison so that a NaN height fails here too, before anything is
  // rasterised.
  if (!(pixel_height <= static_cast<double>(kMaxLineCanvasSide))) return engine_failure(kLineTooLarge);
  const auto vertical = static_cast<float>(pixel_height);
  // Pixels per font unit along the line: 48 pixels over 2400 units is 0.02, or 0.03 at stretch
  // 1.5.
  const double unit_across = static_cast<double>(style.stretch) * pixel_height / units_high;

  LaidOutLetters line;
  // Empty until the first piece, so that a default box at (0, 0) never widens the line.
  std::optional<PixelBounds> extent;
  double pen = 0;
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t character = text[i];
    const std::uint32_t glyph = font.glyph_id(character);
    // Kerning comes before the start is taken, because it shifts this glyph and not the next one.
    if (i > 0) pen += unit_across * static_cast<double>(font.kerning(previous, glyph));
    previous = glyph;
    const double start = pen;
    pen += unit_across * static_cast<double>(font.advance(glyph).value_or(0));
    // A blank leaves no piece, but it has already moved the pen and become the previous glyph for
    // kerning.
    if (is_unicode_white_space(character)) continue;
    std::optional<GlyphCoverage> outline = font.rasterise(glyph, vertical, style.stretch, static_cast<float>(start), 0.0f);
    if (!outline) continue;

    // Matched by the character itself, even where the font lacks it and drew glyph 0.
    std::optional<LetterPiece> letter;
    if (!letters.empty() || !block_letters.empty()) {
      const GlyphFacts facts = mark_glyph_mask(*outline);
      // Page letters have the first say; the block's letters are tried when none of those was
      // chosen.
      if (!letters.empty()) letter = choose_page_letter(character, facts, style.ink, letters);
      if (!letter) letter = choose_block_letter(character, facts, style.ink, block_letters);
    }
    if (letter) {
      line.pieces.emplace_back(*letter);
    } else {
      line.missing.push_back(character);
      line.pieces.emplace_back(std::move(*outline));
    }
    // Measured on the stored piece: the outline may have been moved from, and a letter's box can
    // differ from the glyph's.
    const PixelBounds bounds = piece_bounds(line.pieces.back());
    extent = extent ? joined(*extent, bounds) : bounds;
    // Checked as the line grows, so that a runaway text stops before it takes the memory.
    if (!fits_line_canvas(*extent)) return engine_failure(kLineTooLarge);
  }
  if (line.pieces.empty()) return engine_failure(kNothingToDraw);
  return line;
}

EngineResult<LinePicture> compose_line_picture(std::span<const DrawnPiece> pieces, const Rgb& ink) {
  std::vector<PixelBounds> boxes;
  boxes.reserve(pieces.size());
  // Boxes are gathered before any painting because the canvas has a fixed size and drops what
  // falls outside it.
  for (const DrawnPiece& piece : pieces) boxes.push_back(piece_bounds(piece));
  EngineResult<LineCanvas> made = LineCanvas::around(boxes);
  if (!made) return engine_failure(std::move(made).error());
  LineCanvas& canvas = made.value();
  for (const DrawnPiece& piece : pieces) paint_piece(canvas, piece);
  const std::vector<std::uint32_t> columns = ink_columns(canvas);
  if (columns.empty()) return engine_failure(kNothingToDraw);
  LinePicture line;
  line.origin_x = canvas.origin_x();
  line.origin_y = canvas.origin_y();
  line.ink_left = canvas.origin_x() + columns.front();
  // One past the last ink column: origin 9 with ink in columns 3 to 5 gives 12 to 15.
  line.ink_right = canvas.origin_x() + columns.back() + 1;
  line.picture = coverage_to_rgba(canvas, ink);
  return line;
}

}  // namespace pdf_engine
