/*
 * Checks the ink measures on text rendered from installed fonts, and on small masks written by
 * hand where the exact answer is known. Each rendered line supplies both the input and the
 * expected result: a test shears it, adds stray ink or draws rules around it, then expects the
 * measure to bring back the original's size and baseline. The tolerances cover whole-row rounding
 * and the steps in which slopes are tried. The fonts named here must be installed for the tests to
 * pass.
 */
#include "fonts/ink_measures.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "fonts/font_matching.hpp"
#include "testing/ocr_test_pages.hpp"

namespace pdf_engine::testing {
namespace {


GlyphMask rendered(const std::string& pattern, const std::string& text, float pixels) {
  const auto font = GlyphRasteriser::read(installed_font_file(pattern));
  // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns a mask.
  EXPECT_TRUE(font) << pattern;
  if (!font) return {};
  const auto mask = render_text_mask(*font, text, pixels);
  EXPECT_TRUE(mask) << pattern;
  return mask ? *mask : GlyphMask{};
}

TEST(StrokeWidth, BoldStrokesAreThickerThanRegularOnesAndGrowWithTheSize) {
  const char* text = "Invoice total for March, paid in full";
  for (const char* family : {"Liberation Serif", "Liberation Sans", "DejaVu Sans"}) {
    SCOPED_TRACE(family);
    const float regular = *stroke_width(rendered(family, text, 60).mask);
    const float bold = *stroke_width(rendered(std::string(family) + ":bold", text, 60).mask);
    EXPECT_GT(bold, regular * 1.35f);
    EXPECT_NEAR(*stroke_width(rendered(family, text, 120).mask), 2 * regular, 0.25f * regular);
  }
  EXPECT_FALSE(stroke_width(InkMask{std::vector<std::uint8_t>(12, 0), 4, 3}));
  // Two runs of 3 pixels: with so few runs none are trimmed, and the mean is exactly 3. The zero
  // mask above has no run, hence no width.
  EXPECT_FLOAT_EQ(*stroke_width(InkMask{{1, 1, 1, 0, 1, 1, 1, 0}, 8, 1}), 3.0f);
}

TEST(LettersOnEvenPitch, OnlyMonospacedLettersStandOnAPitch) {
  struct Case {
    const char* family;
    const char* text;
    bool even;
  };
  // The spaces between words do not spoil the monospaced cases: a distance of two pitches is a
  // whole number of pitches and counts as even. "Total" has five letters, below the least of six,
  // so it is refused although its face is monospaced.
  const Case cases[] = {
      {"Liberation Mono", "Invoice total for March, paid in full", true},
      {"DejaVu Sans Mono", "1,204.00 and 17 more", true},
      {"Liberation Sans", "Invoice total for March, paid in full", false},
      {"DejaVu Sans:bold", "Quarterly figures were checked twice", false},
      {"Liberation Serif", "Minimum willing milliliters", false},
      {"Liberation Mono", "Total", false},  // too few letters to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + ": " + c.text);
    EXPECT_EQ(letters_on_even_pitch(rendered(c.family, c.text, 48).mask), c.even);
  }
}

// The mask with each column moved down by `slope` times its column.
InkMask sheared(const InkMask& mask, float slope) {
  // Room above and below for the largest shift in either direction, so that no ink leaves the
  // mask: a width of 400 at slope 0.0175 gives 8 rows, while the last column moves by 7.
  const auto extra = static_cast<std::uint64_t>(std::ceil(std::fabs(slope) * static_cast<float>(mask.width))) + 1;
  InkMask out{std::vector<std::uint8_t>(mask.width * (mask.height + 2 * extra), 0), mask.width, mask.height + 2 * extra};
  for (std::uint64_t x = 0; x < mask.width; ++x) {
    const auto shift = static_cast<std::int64_t>(std::lround(slope * static_cast<float>(x)));
    for (std::uint64_t y = 0; y < mask.height; ++y) {
      if (mask.at(x, y) != 0) out.pixels[(y + extra + shift) * out.width + x] = 1;
    }
  }
  return out;
}

TEST(LevelLine, AnAskewLineIsLevelledWithItsBaselineFoundAgain) {
  const GlyphMask line = rendered("Liberation Serif", "The office floor flies first, and a quarter more", 40);
  EXPECT_FALSE(level_line(line.mask)) << "a level line stays as it is";
  for (const float slope : {0.0175f, -0.0175f, 0.03f}) {
    SCOPED_TRACE(slope);
    const auto levelled = level_line(sheared(line.mask, slope));
    ASSERT_TRUE(levelled);
    // Slopes are tried in steps of 0.004, so 0.0175 can only come back as a step such as 0.016 or
    // 0.020; the tolerance admits both.
    EXPECT_NEAR(levelled->slope, slope, 0.0041f);
    EXPECT_NEAR(static_cast<double>(levelled->mask.height), static_cast<double>(line.mask.height), 3.0);
    EXPECT_NEAR(static_cast<double>(levelled->baseline), static_cast<double>(line.baseline), 2.0);
    // Back on the askew mask, the baseline runs with the line from one end to the other.
    const double extra = std::ceil(std::fabs(slope) * static_cast<double>(line.mask.width)) + 1;
    const double last = static_cast<double>(line.mask.width - 1);
    // Column 0 is not shifted by the shear, so its baseline lies just the added rows lower; the
    // last column adds the slope's full drop or rise.
    EXPECT_NEAR(static_cast<double>(levelled->baseline_at(0)), static_cast<double>(line.baseline) + extra, 2.0);
    EXPECT_NEAR(static_cast<double>(levelled->baseline_at(line.mask.width - 1)),
                static_cast<double>(line.baseline) + extra + slope * last, 2.0);
  }
}

TEST(LevelLine, PiecesOfTheLinesAboveAndBelowAreLeftOut) {
  const GlyphMask line = rendered("Liberation Sans", "Quarterly figures were checked twice over", 40);
  // The tail of a descender of the line above, far over the line's own rows.
  InkMask with_neighbour = sheared(line.mask, 0.02f);
  // The sheared line is copied in below 60 empty rows, and the block goes into the topmost 8.
  // Baselines count from the top of the cropped mask, so if the block were kept, the text would
  // start at least 60 rows down and the last check would fail.
  InkMask taller{std::vector<std::uint8_t>(with_neighbour.width * (with_neighbour.height + 60), 0),
                 with_neighbour.width, with_neighbour.height + 60};
  std::copy(with_neighbour.pixels.begin(), with_neighbour.pixels.end(), taller.pixels.begin() + 60 * taller.width);
  for (std::uint64_t y = 0; y < 8; ++y) {
    for (std::uint64_t x = taller.width - 30; x < taller.width - 20; ++x) taller.pixels[y * taller.width + x] = 1;
  }
  const auto levelled = level_line(taller);
  ASSERT_TRUE(levelled);
  EXPECT_NEAR(static_cast<double>(levelled->baseline), static_cast<double>(line.baseline), 2.0);
}

TEST(WithoutRules, AFramesRulesAreLeftOutAndTheTextKept) {
  // Tall letters, a dash and a bar: pieces of the text that no rule test may take.
  const GlyphMask line = rendered("Liberation Serif", "Illinois lily | 1,204.00 \u2014 ffl", 40);
  EXPECT_FALSE(without_rules(line.mask)) << "text alone holds no rule";
  struct Case {
    const char* name;
    bool left, right, above, below;
  };
  // The four sides of the box touch at the corners and form a single piece, which passes as thin
  // by how little of its area is inked; the other two cases are plain straight lines.
  const Case cases[] = {
      {"a table cell's upright rule beside the figures", false, true, false, false},
      {"a box around the line", true, true, true, true},
      {"a rule under the line", false, false, false, true},
  };
  // A side rule is 28 rows taller than the text's ink. To count as upright it must reach five
  // thirds of the text height, which this margin ensures for ink up to 42 rows high: 3 * 70 = 5 *
  // 42.
  constexpr std::uint64_t kMargin = 14;  // the frame stands this far from the text
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t width = line.mask.width + 2 * kMargin, height = line.mask.height + 2 * kMargin;
    InkMask framed{std::vector<std::uint8_t>(width * height, 0), width, height};
    for (std::uint64_t y = 0; y < line.mask.height; ++y) {
      for (std::uint64_t x = 0; x < line.mask.width; ++x) {
        framed.pixels[(y + kMargin) * width + x + kMargin] = line.mask.at(x, y);
      }
    }
    for (std::uint64_t y = 0; y < height; ++y) {
      for (std::uint64_t t = 0; t < 2; ++t) {
        if (c.left) framed.pixels[y * width + t] = 1;
        if (c.right) framed.pixels[y * width + width - 1 - t] = 1;
      }
    }
    for (std::uint64_t x = 0; x < width; ++x) {
      for (std::uint64_t t = 0; t < 2; ++t) {
        if (c.above) framed.pixels[t * width + x] = 1;
        if (c.below) framed.pixels[(height - 1 - t) * width + x] = 1;
      }
    }
    const auto text = without_rules(framed);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->mask.width, line.mask.width);
    EXPECT_EQ(text->mask.height, line.mask.height);
    // Equal pixels show that just the rule was blanked and the margin cut exactly. The baseline is
    // found anew from the ink, so it may differ by a row.
    EXPECT_EQ(text->mask.pixels, line.mask.pixels);
    EXPECT_NEAR(static_cast<double>(text->baseline), static_cast<double>(line.baseline), 1.0);
  }
}

}  // namespace
}  // namespace pdf_engine::testing
