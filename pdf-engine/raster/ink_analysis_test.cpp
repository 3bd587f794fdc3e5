#include "raster/ink_analysis.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdf_engine {
namespace {

// A BGRA picture to paint synthetic lines on.
struct Canvas {
  std::uint64_t width, height;
  std::vector<std::uint8_t> bytes;
  Canvas(std::uint64_t w, std::uint64_t h, Rgb paper) : width(w), height(h), bytes(w * h * 4) {
    fill(0, 0, w, h, paper);
  }
  void fill(std::uint64_t x0, std::uint64_t y0, std::uint64_t x1, std::uint64_t y1, Rgb colour) {
    for (std::uint64_t y = y0; y < y1 && y < height; ++y) {
      for (std::uint64_t x = x0; x < x1 && x < width; ++x) {
        std::uint8_t* p = &bytes[(y * width + x) * 4];
        p[0] = colour[2], p[1] = colour[1], p[2] = colour[0], p[3] = 255;
      }
    }
  }
  BgraView view() const { return {bytes.data(), width, height}; }
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A row of block letters: stems from row `top` down to `baseline`, every `pitch` pixels.
void letters(Canvas& canvas, std::uint64_t left, std::uint64_t right, std::uint64_t top, std::uint64_t baseline,
             Rgb ink, std::uint64_t pitch = 6) {
  for (std::uint64_t x = left; x + 3 <= right; x += pitch) canvas.fill(x, top, x + 3, baseline, ink);
}

InkMask mask_of(const std::vector<std::string>& rows) {
  InkMask mask{{}, rows.empty() ? 0 : rows[0].size(), rows.size()};
  for (const auto& row : rows) {
    for (char c : row) mask.pixels.push_back(c == '#' ? 1 : 0);
  }
  return mask;
}

TEST(InkMask, AreasWithoutAnalysis) {
  Canvas even(60, 30, {120, 120, 120});
  letters(even, 10, 50, 10, 20, {81, 81, 81});  // luminance range 39
  Canvas contrast(60, 30, {120, 120, 120});
  letters(contrast, 10, 50, 10, 20, {80, 80, 80});  // range 40
  Canvas thin(1, 30, kWhite);
  thin.fill(0, 10, 1, 20, kBlack);
  Canvas blank(60, 30, kWhite);
  blank.fill(0, 0, 60, 2, kBlack);  // ink only in the margin, outside the caller's box

  EXPECT_FALSE(ink_mask(even.view(), {10, 10, 50, 20}));
  EXPECT_TRUE(ink_mask(contrast.view(), {10, 10, 50, 20}));
  EXPECT_FALSE(ink_mask(thin.view(), {0, 10, 1, 20})) << "widened area one pixel wide";
  EXPECT_FALSE(ink_mask(blank.view(), {5, 8, 55, 22})) << "no ink of the line's own";
  EXPECT_FALSE(ink_mask(blank.view(), {70, 40, 90, 50})) << "a box beyond the picture";
}

TEST(InkMask, DarkTextOnLightPaper) {
  Canvas canvas(120, 40, {250, 248, 240});
  letters(canvas, 10, 110, 10, 26, {20, 40, 90});
  canvas.fill(28, 26, 31, 31, {20, 40, 90});  // a descender
  const auto a = ink_mask(canvas.view(), {8, 8, 112, 32});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->left, 10u);
  EXPECT_EQ(a->top, 10u);
  EXPECT_EQ(a->bottom, 31u);
  EXPECT_EQ(a->baseline, 26u);
  EXPECT_EQ(a->mask.width, a->right - a->left);
  EXPECT_EQ(a->mask.height, a->bottom - a->top);
  EXPECT_EQ(a->ink, (Rgb{20, 40, 90}));
  EXPECT_EQ(a->paper, (Rgb{250, 248, 240}));
}

TEST(InkMask, LightTextOnDarkBoxHasDarkPaper) {
  Canvas canvas(120, 40, {30, 30, 60});
  letters(canvas, 10, 110, 10, 26, {250, 250, 250});
  // Softer edge pixels that a renderer's smoothing would leave: the ink is the lightest quarter.
  for (std::uint64_t x = 13; x + 3 <= 110; x += 6) canvas.fill(x, 10, x + 1, 26, {170, 170, 180});
  const auto a = ink_mask(canvas.view(), {8, 8, 112, 28});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->paper, (Rgb{30, 30, 60}));
  EXPECT_EQ(a->ink, (Rgb{250, 250, 250}));
  EXPECT_EQ(a->mask.at(0, 0), 1) << "the light pixels are the ink";
  EXPECT_EQ(a->baseline, 26u);
}

TEST(InkMask, EqualBorderCountsTakeTheLighterClassAsPaper) {
  // Stripes two rows high: the top border row is dark, the bottom one light, and the sides
  // half and half, so the border holds as many of each class.
  Canvas canvas(40, 20, kWhite);
  for (std::uint64_t y = 0; y < 20; y += 4) canvas.fill(0, y, 40, y + 2, kBlack);
  const auto a = ink_mask(canvas.view(), {2, 2, 38, 18});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->paper, kWhite);
  EXPECT_EQ(a->ink, kBlack);
}

TEST(InkMask, RulesAreNotLetters) {
  struct Case {
    const char* name;
    std::uint64_t width;
    bool underline;
    bool rule;
    bool underline_stays;
  };
  const Case cases[] = {
      {"wide line with an underline", 200, true, false, false},
      {"box less than three times as wide as high", 50, true, false, true},
      {"vertical rule", 200, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.width + 20, 40, kWhite);
    letters(canvas, 10, c.width + 10, 10, 24, kBlack);
    if (c.underline) {
      canvas.fill(8, 27, c.width + 12, 29, kBlack);                        // full rows
      canvas.fill(8, 29, 8 + (c.width + 4) / 2 + 2, 30, kBlack);          // a half-inked row beside them
    }
    if (c.rule) canvas.fill(c.width / 2 + 11, 0, c.width / 2 + 12, 40, kBlack);
    const auto a = ink_mask(canvas.view(), {9, 9, c.width + 11, 31});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->bottom > 24, c.underline_stays);
    if (c.rule) {
      for (std::uint64_t r = 0; r < a->mask.height; ++r) EXPECT_EQ(a->mask.at(c.width / 2 + 11 - a->left, r), 0);
    }
  }
}

TEST(InkMask, NeighbouringLinesGoAndOwnDescendersStay) {
  Canvas canvas(120, 60, kWhite);
  letters(canvas, 10, 110, 4, 14, kBlack);    // the line above, reaching into the margin
  letters(canvas, 10, 110, 20, 36, kBlack);   // this line
  canvas.fill(40, 36, 43, 41, kBlack);        // a descender below the box, part of a stem inside it
  const auto a = ink_mask(canvas.view(), {8, 18, 112, 40});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->top, 20u);
  EXPECT_EQ(a->bottom, 41u);
  EXPECT_EQ(a->baseline, 36u);
}

TEST(FindBaseline, RowWhereInkFallsMost) {
  struct Case {
    std::vector<std::string> rows;
    std::optional<std::uint64_t> baseline;
  };
  const std::vector<Case> cases = {
      {{"....", "####", "...."}, 2},                                   // a single row of ink
      {{"....", "....", "...."}, std::nullopt},
      {{"###.", "#.##", "###.", "#.##", "#...", "#..."}, 4},          // the body ends above the descender
      {{"##", "##", "##", "##"}, 4},                                   // no fall but at the end
      {{"###", "#..", "###", "#.."}, 3},                               // equal falls: the lower row
  };
  for (const auto& c : cases) EXPECT_EQ(find_baseline(mask_of(c.rows)), c.baseline);
}

TEST(CropMask, OutsideReadsAsPaper) {
  const InkMask mask = mask_of({"#.", ".#"});
  const InkMask cut = crop_mask(mask, {1, 1, 3, 3});
  EXPECT_EQ(cut.width, 2u);
  EXPECT_EQ(cut.height, 2u);
  EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  const InkMask empty = crop_mask(mask, {2, 2, 1, 1});
  EXPECT_EQ(empty.width, 0u);
  EXPECT_EQ(empty.height, 0u);
}

TEST(InkComponents, EightConnectedInScanOrder) {
  const auto components = ink_components(mask_of({
      "...#",
      "#..#",
      ".#..",
      "..#.",
  }));
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0].pixels.size(), 2u);  // the right column, met first
  EXPECT_EQ(components[0].min_column, 3u);
  EXPECT_EQ(components[1].pixels.size(), 3u);  // the diagonal touches only at corners
  EXPECT_EQ(components[1].min_row, 1u);
  EXPECT_EQ(components[1].max_row, 3u);
  EXPECT_EQ(components[1].max_column, 2u);
}

TEST(MedianColour, UpperMedianPerChannel) {
  EXPECT_EQ(median_colour({{1, 200, 7}, {3, 100, 5}}), (Rgb{3, 200, 7}));
  EXPECT_EQ(median_colour({{9, 9, 9}, {1, 2, 3}, {5, 6, 4}}), (Rgb{5, 6, 4}));
  EXPECT_EQ(colour_triples({0x30201080u}), (std::vector<Rgb>{{0x10, 0x20, 0x30}}));
}

}  // namespace
}  // namespace pdf_engine
