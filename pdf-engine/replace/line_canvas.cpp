/*
 * Composes pieces into one coverage buffer and reads the result back as ink columns or RGBA
 * pixels. The pieces' boxes must be known first: they fix the canvas's origin and size, and paint
 * ignores anything beyond them. Letters and glyphs both go through that one paint call, which
 * moves line pixels to canvas pixels and keeps the larger value. Size limits are tested on 64-bit
 * bounds before the canvas narrows them to 32 bits and allocates.
 */
#include "replace/line_canvas.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pdf_engine {

namespace {

// Joins several lambdas into one callable, so that std::visit picks the one for the piece's type;
// a variant alternative without a lambda does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Saturating, so that absurd bounds compare as too large instead of wrapping.
std::int64_t span_with_margin(std::int64_t min, std::int64_t max) {
  // A reversed range counts as empty and leaves just the two margin pixels.
  if (max < min) return 2;
  // With both ends within a quarter of the range, their difference plus the margin cannot
  // overflow, and the limit itself is far above any side allowed.
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 4;
  if (max > limit || min < -limit) return limit;
  return max - min + 2;
}

}  // namespace

PixelBounds piece_bounds(const DrawnPiece& piece) {
  return std::visit(Overloaded{
                        [](const LetterPiece& letter) {
                          return PixelBounds{letter.x, letter.y, letter.x + letter.scaled_width(),
                                             letter.y + letter.scaled_height()};
                        },
                        [](const GlyphCoverage& glyph) {
                          return PixelBounds{glyph.left, glyph.top, glyph.left + glyph.width,
                                             glyph.top + glyph.height};
                        },
                    },
                    piece);
}

bool fits_line_canvas(const PixelBounds& bounds) {
  const std::int64_t width = span_with_margin(bounds.min_x, bounds.max_x);
  const std::int64_t height = span_with_margin(bounds.min_y, bounds.max_y);
  // The sides are tested first, so the product is at most 16384 * 16384 and cannot overflow. A
  // canvas of 16384 x 1024 just fits; 8002 x 4002 has allowed sides but about 32 million pixels,
  // which is too many.
  return width <= kMaxLineCanvasSide && height <= kMaxLineCanvasSide && width * height <= kMaxLineCanvasPixels;
}

EngineResult<LineCanvas> LineCanvas::around(std::span<const PixelBounds> boxes) {
  if (boxes.empty()) return engine_failure(kNothingToDraw);
  // Starts from a real box: a default one would pull the point (0, 0) into the union.
  PixelBounds all = boxes.front();
  for (const PixelBounds& box : boxes.subspan(1)) {
    all.min_x = std::min(all.min_x, box.min_x);
    all.min_y = std::min(all.min_y, box.min_y);
    all.max_x = std::max(all.max_x, box.max_x);
    all.max_y = std::max(all.max_y, box.max_y);
  }
  if (!fits_line_canvas(all)) return engine_failure(kLineTooLarge);
  LineCanvas canvas;
  // The origin moves out by one pixel and the span adds two, which leaves one blank pixel on each
  // side: boxes from x 2 to 15 give origin 1 and width 15.
  canvas.origin_x_ = all.min_x - 1;
  canvas.origin_y_ = all.min_y - 1;
  canvas.width_ = static_cast<std::uint32_t>(span_with_margin(all.min_x, all.max_x));
  canvas.height_ = static_cast<std::uint32_t>(span_with_margin(all.min_y, all.max_y));
  canvas.values_.assign(static_cast<std::size_t>(canvas.width_) * canvas.height_, 0.0f);
  return canvas;
}

void LineCanvas::paint(std::int64_t line_x, std::int64_t line_y, float value) {
  const std::int64_t column = line_x - origin_x_;
  const std::int64_t row = line_y - origin_y_;
  // Negative positions must be turned away before the casts below, where they would become huge
  // indexes.
  if (column < 0 || row < 0 || column >= width_ || row >= height_) return;
  float& pixel = values_[static_cast<std::size_t>(row) * width_ + static_cast<std::size_t>(column)];
  // A NaN compares false and leaves the pixel alone.
  if (value > pixel) pixel = value;
}

void paint_letter(LineCanvas& canvas, const LetterPiece& piece) {
  const PageLetter& letter = *piece.letter;
  const std::int64_t rows = piece.scaled_height();
  const std::int64_t columns = piece.scaled_width();
  // Exactly 1 means the coverage is indexed directly, which relies on the scaled size then being
  // the letter's own size.
  const bool as_cut = piece.scale == 1.0f;
  for (std::int64_t i = 0; i < rows; ++i) {
    for (std::int64_t j = 0; j < columns; ++j) {
      // Otherwise the target pixel's centre is mapped back into the letter: at scale 2, columns 0
      // and 1 are sampled at -0.25 and 0.25.
      const float value =
          as_cut ? static_cast<float>(letter.coverage[static_cast<std::size_t>(i) * letter.width +
                                                      static_cast<std::size_t>(j)]) /
                       255.0f
                 : sample_letter(letter, (static_cast<float>(j) + 0.5f) / piece.scale - 0.5f,
                                 (static_cast<float>(i) + 0.5f) / piece.scale - 0.5f);
      canvas.paint(piece.x + j, piece.y + i, value);
    }
  }
}

// Copied without scaling, since the glyph was rasterised at its final size and place.
void paint_glyph_coverage(LineCanvas& canvas, const GlyphCoverage& glyph) {
  for (std::uint32_t row = 0; row < glyph.height; ++row) {
    for (std::uint32_t column = 0; column < glyph.width; ++column) {
      canvas.paint(glyph.left + column, glyph.top + row,
                   glyph.coverage[static_cast<std::size_t>(row) * glyph.width + column]);
    }
  }
}

void paint_piece(LineCanvas& canvas, const DrawnPiece& piece) {
  std::visit(Overloaded{
                 [&](const LetterPiece& letter) { paint_letter(canvas, letter); },
                 [&](const GlyphCoverage& glyph) { paint_glyph_coverage(canvas, glyph); },
             },
             piece);
}

std::vector<std::uint32_t> ink_columns(const LineCanvas& canvas) {
  // Row by row, as the canvas is stored.
  std::vector<std::uint8_t> inked(canvas.width(), 0);
  for (std::uint32_t row = 0; row < canvas.height(); ++row) {
    for (std::uint32_t column = 0; column < canvas.width(); ++column) {
      // Strictly above the threshold: a letter's byte of 25 (0.098) is not ink, 26 (0.102) is.
      if (canvas.at(column, row) > 0.1f) inked[column] = 1;
    }
  }
  std::vector<std::uint32_t> columns;
  // A second pass over the flags lists each column once and in ascending order, however many rows
  // hold ink in it.
  for (std::uint32_t column = 0; column < canvas.width(); ++column) {
    if (inked[column] != 0) columns.push_back(column);
  }
  return columns;
}

DecodedPicture coverage_to_rgba(const LineCanvas& canvas, const Rgb& colour) {
  DecodedPicture picture;
  picture.width = canvas.width();
  picture.height = canvas.height();
  picture.layout = PixelLayout::Rgba;
  picture.depth = PixelDepth::U8;
  // Widened before multiplying, so the byte count is not worked out in 32 bits.
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  std::uint8_t* out = picture.pixels.data();
  for (std::uint32_t row = 0; row < canvas.height(); ++row) {
    for (std::uint32_t column = 0; column < canvas.width(); ++column) {
      // Coverage may exceed 1, so it is clamped before the cast to a byte: 1.3 becomes 332 and
      // then 255. The colour bytes are not multiplied by alpha.
      const float alpha = std::clamp(std::round(canvas.at(column, row) * 255.0f), 0.0f, 255.0f);
      *out++ = colour[0];
      *out++ = colour[1];
      *out++ = colour[2];
      *out++ = static_cast<std::uint8_t>(alpha);
    }
  }
  return picture;
}

}  // namespace pdf_engine
