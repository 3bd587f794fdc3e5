/*
 * Checks the canvas with small boxes and literal coverage values, so the expected pixels can be
 * worked out by hand. Most tests build a canvas around boxes, paint on it in line pixels and read
 * it back in canvas pixels, which differ by the origin. The one-pixel margin therefore shows in
 * the expected numbers: a box starting at line pixel 0 begins at canvas column 1.
 */
#include "replace/line_canvas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pdf_engine {
namespace {

// Copies the boxes into a vector because around takes a span, then moves the canvas out of the
// result; around is the public way to get a new canvas, as the default constructor is private.
LineCanvas canvas_over(std::initializer_list<PixelBounds> boxes) {
  const std::vector<PixelBounds> list(boxes);
  auto canvas = LineCanvas::around(list);
  EXPECT_TRUE(canvas);
  return std::move(canvas).value();
}

TEST(LineCanvas, UnionOfThePiecesWithAOnePixelMargin) {
  // The union runs from x 2 to 15 and y -12 to 3, so the margin gives origin (1, -13) and a size
  // of 13 + 2 by 15 + 2.
  const LineCanvas canvas = canvas_over({{2, -10, 8, 0}, {10, -12, 15, 3}});
  EXPECT_EQ(canvas.origin_x(), 1);
  EXPECT_EQ(canvas.origin_y(), -13);
  EXPECT_EQ(canvas.width(), 15u);
  EXPECT_EQ(canvas.height(), 17u);
  for (std::uint32_t row = 0; row < canvas.height(); ++row) {
    for (std::uint32_t column = 0; column < canvas.width(); ++column) EXPECT_EQ(canvas.at(column, row), 0.0f);
  }
  EXPECT_EQ(error_text(LineCanvas::around({}).error()), kNothingToDraw);
}

TEST(LineCanvas, SizeLimitsGiveASentenceNotAnAllocation) {
  struct Case {
    PixelBounds bounds;
    bool fits;
  };
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  // The margin takes two pixels of each side, so a span of 16382 reaches the limit of 16384
  // exactly and one more is refused.
  const Case cases[] = {
      {{0, -400, 2448, 100}, true},                        // a line across a Letter page at 4 pixels a point
      {{0, 0, kMaxLineCanvasSide - 2, 10}, true},          // the widest line, margins included
      {{0, 0, kMaxLineCanvasSide - 1, 10}, false},
      {{0, 0, 10, kMaxLineCanvasSide - 1}, false},         // text of an absurd size
      {{0, 0, 8000, 4000}, false},                         // each side allowed, the whole is not
      {{-huge, -huge, huge, huge}, false},                 // bounds that would overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bounds.min_x << "," << c.bounds.min_y << " to " << c.bounds.max_x << ","
                                    << c.bounds.max_y);
    // The quick check and the canvas itself must agree, since layout relies on the check while the
    // line is still growing.
    EXPECT_EQ(fits_line_canvas(c.bounds), c.fits);
    const std::vector<PixelBounds> boxes{c.bounds};
    const auto canvas = LineCanvas::around(boxes);
    ASSERT_EQ(canvas.has_value(), c.fits);
    if (!c.fits) {
      EXPECT_EQ(error_text(canvas.error()), kLineTooLarge);
    }
  }
}

TEST(LineCanvas, APixelKeepsTheMostInkItWasGiven) {
  LineCanvas canvas = canvas_over({{0, 0, 3, 1}});  // origin (-1, -1)
  // The largest value comes second, so neither keeping the first nor keeping the last would pass.
  canvas.paint(0, 0, 0.3f);
  canvas.paint(0, 0, 0.7f);
  canvas.paint(0, 0, 0.5f);
  // NaN is painted both before and after a real value: it must neither block the later paint nor
  // replace what is there.
  canvas.paint(1, 0, std::numeric_limits<float>::quiet_NaN());
  canvas.paint(1, 0, 0.25f);
  canvas.paint(1, 0, std::numeric_limits<float>::quiet_NaN());
  canvas.paint(-5, 0, 1.0f);  // off the canvas
  canvas.paint(0, 40, 1.0f);
  // Line pixel (0, 0) is canvas pixel (1, 1) because of the margin.
  EXPECT_EQ(canvas.at(1, 1), 0.7f);
  EXPECT_EQ(canvas.at(2, 1), 0.25f);
  float total = 0;
  for (std::uint32_t row = 0; row < canvas.height(); ++row) {
    for (std::uint32_t column = 0; column < canvas.width(); ++column) total += canvas.at(column, row);
  }
  // 0.7 + 0.25: the sum shows that the two paints off the canvas did not land on some other pixel.
  EXPECT_FLOAT_EQ(total, 0.95f);
}

TEST(LineCanvas, InkColumnsAboveOneTenth) {
  LineCanvas canvas = canvas_over({{0, 0, 6, 2}});
  canvas.paint(0, 0, 0.1f);   // not ink
  canvas.paint(1, 1, 0.11f);  // ink, in a lower row
  canvas.paint(3, 0, 1.4f);
  canvas.paint(3, 1, 0.05f);
  // Line columns 1 and 3 come back as canvas columns 2 and 4; the faint value lower in column 3
  // does not cancel the ink above it.
  EXPECT_EQ(ink_columns(canvas), (std::vector<std::uint32_t>{2, 4}));
  EXPECT_TRUE(ink_columns(canvas_over({{0, 0, 6, 2}})).empty());
}

TEST(LineCanvas, AlphaIsTheRoundedCoverage) {
  struct Case {
    float coverage;
    std::uint8_t alpha;
  };
  // Worked out as coverage times 255, rounded: 0.5 gives 127.5 and so 128, 0.001 gives 0.255 and
  // so 0, 0.0021 gives 0.5355 and so 1.
  const Case cases[] = {{0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {1.3f, 255}, {0.001f, 0}, {0.0021f, 1}, {0.2f, 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "coverage " << c.coverage);
    // A box of one pixel plus its margin makes the 3 x 3 picture checked below.
    LineCanvas canvas = canvas_over({{0, 0, 1, 1}});
    canvas.paint(0, 0, c.coverage);
    const DecodedPicture picture = coverage_to_rgba(canvas, {10, 20, 30});
    ASSERT_EQ(picture.width, 3u);
    ASSERT_EQ(picture.height, 3u);
    EXPECT_EQ(picture.layout, PixelLayout::Rgba);
    EXPECT_EQ(picture.depth, PixelDepth::U8);
    // The painted pixel is the middle one; the margin is paper, still in the ink's colour.
    const std::size_t middle = (1 * 3 + 1) * 4;
    EXPECT_EQ(picture.pixels[middle + 3], c.alpha);
    EXPECT_EQ(picture.pixels[0], 10);
    EXPECT_EQ(picture.pixels[1], 20);
    EXPECT_EQ(picture.pixels[2], 30);
    EXPECT_EQ(picture.pixels[3], 0);
  }
}

// Coverage is stored row by row: 255 and 3 on top, 128 and 0 below, four different values so that
// swapped rows or columns would show.
PageLetter two_by_two() {
  PageLetter letter;
  letter.character = 'x';
  letter.width = 2;
  letter.height = 2;
  letter.ascent = 2;
  letter.coverage = {255, 3, 128, 0};
  return letter;
}

TEST(LineCanvas, LettersAsCutAreCopiedAndScaledOnesResampled) {
  const PageLetter letter = two_by_two();
  {
    // Two rows starting at y -2 end at 0, the baseline.
    const LetterPiece piece{&letter, 1.0f, 4, -2};
    const std::vector<PixelBounds> boxes{piece_bounds(piece)};
    EXPECT_EQ(boxes[0].max_x, 6);
    EXPECT_EQ(boxes[0].max_y, 0);
    LineCanvas canvas = LineCanvas::around(boxes).value();
    paint_letter(canvas, piece);
    EXPECT_EQ(canvas.at(1, 1), 1.0f);
    // The exact quotient shows a plain copy; blending with the full-ink neighbour would raise it.
    EXPECT_EQ(canvas.at(2, 1), 3.0f / 255.0f);
    EXPECT_EQ(canvas.at(1, 2), 128.0f / 255.0f);
    EXPECT_EQ(canvas.at(2, 2), 0.0f);
  }
  {
    // Twice the size: 4 x 4 pixels, each sampled at its centre in the letter's own picture.
    const LetterPiece piece{&letter, 2.0f, 0, -4};
    const std::vector<PixelBounds> boxes{piece_bounds(piece)};
    LineCanvas canvas = LineCanvas::around(boxes).value();
    ASSERT_EQ(canvas.width(), 6u);
    ASSERT_EQ(canvas.height(), 6u);
    paint_letter(canvas, piece);
    for (std::uint32_t i = 0; i < 4; ++i) {
      for (std::uint32_t j = 0; j < 4; ++j) {
        // Expects the same centre mapping as the painter: target column 0 reads the letter at
        // -0.25 and column 3 at 1.25.
        EXPECT_FLOAT_EQ(canvas.at(j + 1, i + 1), sample_letter(letter, (j + 0.5f) / 2 - 0.5f, (i + 0.5f) / 2 - 0.5f));
      }
    }
    // Sampled at (-0.25, -0.25), the corner pixel weighs 0.75 * 0.75 and what lies outside adds
    // nothing.
    EXPECT_FLOAT_EQ(canvas.at(1, 1), 0.5625f);  // mostly the full-ink corner, the rest outside
  }
}

TEST(LineCanvas, PiecesPaintAlikeInAnyOrder) {
  PageLetter letter = two_by_two();
  // Raised from 0 so that the letter wins one of the overlapping pixels and the glyph the other.
  letter.coverage[3] = 204;
  GlyphCoverage glyph;
  glyph.left = 5;
  glyph.top = -3;
  glyph.width = 2;
  glyph.height = 3;
  // Two columns by three rows covering x 5 to 6 and y -3 to -1, with one value above full ink.
  glyph.coverage = {0.2f, 1.25f, 0.5f, 0.9f, 0.4f, 0.6f};
  const std::vector<DrawnPiece> pieces{LetterPiece{&letter, 1.0f, 4, -2}, glyph};
  std::vector<PixelBounds> boxes;
  for (const DrawnPiece& piece : pieces) boxes.push_back(piece_bounds(piece));
  EXPECT_EQ(boxes[1].max_x, 7);
  EXPECT_EQ(boxes[1].max_y, 0);
  // Both canvases come from the same boxes, so they share origin and size and can be compared
  // pixel by pixel.
  LineCanvas forwards = LineCanvas::around(boxes).value();
  LineCanvas backwards = LineCanvas::around(boxes).value();
  paint_piece(forwards, pieces[0]);
  paint_piece(forwards, pieces[1]);
  paint_piece(backwards, pieces[1]);
  paint_piece(backwards, pieces[0]);
  for (std::uint32_t row = 0; row < forwards.height(); ++row) {
    for (std::uint32_t column = 0; column < forwards.width(); ++column) {
      EXPECT_EQ(forwards.at(column, row), backwards.at(column, row));
    }
  }
  // Where they overlap (column 5) each pixel keeps the larger of the two.
  const auto at = [&](std::int64_t x, std::int64_t y) {
    return forwards.at(static_cast<std::uint32_t>(x - forwards.origin_x()),
                       static_cast<std::uint32_t>(y - forwards.origin_y()));
  };
  EXPECT_EQ(at(5, -2), 0.5f);             // glyph 0.5 over letter 3/255
  EXPECT_EQ(at(5, -1), 204.0f / 255.0f);  // letter 0.8 over glyph 0.4
  EXPECT_EQ(at(4, -1), 128.0f / 255.0f);
  // Coverage above 1 stays as painted on the canvas; the limit is applied when it becomes alpha.
  EXPECT_EQ(at(6, -3), 1.25f);
}

}  // namespace
}  // namespace pdf_engine
