#pragma once
// The canvas one line of new text is composed on before it becomes a picture: letters cut from
// the page and glyphs of the layout font are painted as coverage (0 nothing, 1 full ink), each
// pixel keeping the most ink any piece gave it, and the whole is turned into an RGBA picture
// in the ink colour whose alpha is the coverage. Coordinates are line pixels (see
// letter_choice.hpp).

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "engine/engine_error.hpp"
#include "fonts/glyph_rasteriser.hpp"
#include "pictures/decoded_picture.hpp"
#include "replace/letter_choice.hpp"

namespace pdf_engine {

// Whole line pixels; max exclusive.
struct PixelBounds {
  std::int64_t min_x = 0;
  std::int64_t min_y = 0;
  std::int64_t max_x = 0;
  std::int64_t max_y = 0;
};

// A drawable piece of a laid-out line: a letter of the page, or a glyph of the layout font
// drawn from its outline.
using DrawnPiece = std::variant<LetterPiece, GlyphCoverage>;

PixelBounds piece_bounds(const DrawnPiece& piece);

// The largest canvas a line may take, a side and in all: a line this big is no line of text,
// and its picture would take hundreds of megabytes.
inline constexpr std::int64_t kMaxLineCanvasSide = 16384;
inline constexpr std::int64_t kMaxLineCanvasPixels = std::int64_t{16} * 1024 * 1024;

inline constexpr const char* kNothingToDraw = "There is nothing to draw in that text.";
inline constexpr const char* kLineTooLarge =
    "The new text is too large to draw as one picture: make it shorter or smaller.";

// True when a canvas around `bounds` (with its margin) stays within the limits; the layout
// asks this as the line grows, before it has rasterised everything.
bool fits_line_canvas(const PixelBounds& bounds);

class LineCanvas {
 public:
  // A blank canvas over the union of `boxes` with one pixel of margin all round. No boxes:
  // nothing to draw; a union beyond the limits: kLineTooLarge, before anything is allocated.
  static EngineResult<LineCanvas> around(std::span<const PixelBounds> boxes);

  // The line pixel of the canvas's pixel (0, 0).
  std::int64_t origin_x() const { return origin_x_; }
  std::int64_t origin_y() const { return origin_y_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  float at(std::uint32_t column, std::uint32_t row) const {
    return values_[static_cast<std::size_t>(row) * width_ + column];
  }

  // Paints at a line pixel: the pixel keeps the larger value, so the order of painting does
  // not matter. Off the canvas, or not a number: nothing changes.
  void paint(std::int64_t line_x, std::int64_t line_y, float value);

 private:
  LineCanvas() = default;
  std::int64_t origin_x_ = 0;
  std::int64_t origin_y_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<float> values_;
};

// A letter at scale 1 is copied as it is; at any other scale it is resampled bilinearly.
void paint_letter(LineCanvas& canvas, const LetterPiece& piece);
void paint_glyph_coverage(LineCanvas& canvas, const GlyphCoverage& glyph);
void paint_piece(LineCanvas& canvas, const DrawnPiece& piece);

// The columns, ascending, holding a pixel of coverage above 0.1.
std::vector<std::uint32_t> ink_columns(const LineCanvas& canvas);

// The whole canvas in one colour, its alpha the coverage (rounded, halves up, at most 255).
DecodedPicture coverage_to_rgba(const LineCanvas& canvas, const Rgb& colour);

}  // namespace pdf_engine
