/*
 * Checks how a letter cut from the page is accepted for a laid-out glyph, scored against others
 * and placed on the line. Shapes are built by hand so that each expected overlap, scale and
 * position can be counted in pixels, while real DejaVu faces cover true outlines and stroke
 * weights. The tests go from letter_fit, which refuses or scores one letter, to
 * choose_page_letter, which filters candidates by character and colour and places the winner, and
 * end with the sampling and mask helpers. Results point into the caller's letters, so tests
 * compare addresses and keep the letters alive while a result is in use.
 */
#include "replace/letter_choice.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "replace/page_letter_fixtures.hpp"

namespace pdf_engine {
namespace {

// The ink asked for in these tests. Against zero, a letter's channel value is its own distance
// from the block's colour.
constexpr Rgb kBlack{0, 0, 0};

using fixtures::letter_of;
using fixtures::solid_glyph;
using fixtures::solid_letter;

// The solid shapes count as blots: a 10 by 25 block has 250 ink and 66 edge pixels, a stroke of
// about 7.6, more than 0.4 of its width. The weight test therefore lets them pass, and height and
// overlap decide alone.
TEST(LetterFit, HeightTestAndScale) {
  // The scale is compared just for letters that fit, so the 0 in refused rows is a filler.
  struct Case {
    std::int64_t glyph_height;
    std::uint64_t ink_height;
    bool fits;
    float scale;
  };
  const Case cases[] = {
      {23, 20, false, 0},        // 3 is more than 0.12 x 23 = 2.76
      {25, 22, true, 25.0f / 22.0f},  // 3 is within 0.12 x 25 = 3, but beyond 1.5: scaled
      {25, 28, true, 25.0f / 28.0f},  // too tall by the same amount: scaled down
      {25, 24, true, 1.0f},      // within 1.5: pixel for pixel
      {10, 12, false, 0},        // small glyphs allow 1.5 pixels, not 2
      {10, 11, true, 1.0f},
      {25, 0, false, 0},         // no ink height at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "glyph " << c.glyph_height << ", letter " << c.ink_height);
    const GlyphFacts glyph = solid_glyph(0, 10, c.glyph_height);
    // The picture keeps at least one row even when the ink height under test is 0; that height is
    // set on the copy below. The difference of 25 then exceeds the limit of 3, and the letter is
    // refused before any ratio is formed.
    const PageLetter letter = solid_letter('a', 10, c.ink_height == 0 ? 1 : c.ink_height);
    PageLetter measured = letter;
    measured.ink_height = c.ink_height;
    const auto fit = letter_fit(glyph.height(), glyph, measured);
    ASSERT_EQ(fit.has_value(), c.fits);
    if (fit) {
      EXPECT_FLOAT_EQ(fit->scale, c.scale);
      EXPECT_EQ(fit->letter, &measured);
    }
  }
}

TEST(LetterFit, UnscaledLetterStillPaysForItsHeight) {
  // 24 rows of a 25-row glyph overlap: 240 of 250 pixels, less 1/24 for the heights.
  const GlyphFacts glyph = solid_glyph(0, 10, 25);
  // One row short is within 1.5 pixels, so the letter is not stretched to 25 rows.
  const PageLetter letter = solid_letter('a', 10, 24);
  const auto fit = letter_fit(25, glyph, letter);
  ASSERT_TRUE(fit);
  EXPECT_FLOAT_EQ(fit->scale, 1.0f);
  // 0.96 less about 0.042 leaves about 0.918, so with equal overlap a letter of the glyph's exact
  // height wins.
  EXPECT_FLOAT_EQ(fit->score, 240.0f / 250.0f - std::fabs(25.0f / 24.0f - 1.0f));
}

// The limit itself is accepted, because letter_fit refuses just what lies below it.
TEST(LetterFit, OverlapThreshold) {
  struct Case {
    std::uint64_t width, height, ink_pixels;
    bool fits;
  };
  // The glyph is solid, so the ratio is the letter's ink pixels over the box's.
  const Case cases[] = {
      {4, 5, 9, true},         // exactly 0.45
      {40, 25, 450, true},     // 0.45 again
      {40, 25, 449, false},    // 0.449
      {4, 5, 0, false},
      {4, 5, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ink_pixels << " of " << c.width * c.height);
    const auto height = static_cast<std::int64_t>(c.height);
    const GlyphFacts glyph = solid_glyph(0, static_cast<std::int64_t>(c.width), height);
    const PageLetter letter = letter_of('a', c.width, c.height, c.ink_pixels, c.height);
    const auto fit = letter_fit(glyph.height(), glyph, letter);
    ASSERT_EQ(fit.has_value(), c.fits);
    if (fit) {
      // Glyph and letter are equally high, so the height cost is zero and the score is the bare
      // overlap.
      EXPECT_FLOAT_EQ(fit->score, static_cast<float>(c.ink_pixels) / static_cast<float>(c.width * c.height));
    }
  }
}

TEST(LetterFit, ShapesThatMissEachOtherDoNotFit) {
  // A glyph inked in its left half against a letter inked in its right half: nothing shared.
  GlyphFacts glyph = solid_glyph(0, 10, 20);
  // Clearing mask bytes leaves the glyph's bounds alone. Letters are centred on that box and not
  // on the ink, so the letter is not shifted onto the inked half.
  for (std::int64_t row = 0; row < 20; ++row) {
    for (std::int64_t column = 5; column < 10; ++column) glyph.mask[static_cast<std::size_t>(row * 10 + column)] = 0;
  }
  PageLetter letter = solid_letter('a', 10, 20);
  for (std::uint64_t row = 0; row < 20; ++row) {
    for (std::uint64_t column = 0; column < 5; ++column) letter.coverage[row * 10 + column] = 0;
  }
  // No pixel is shared out of 200 inked in either, although height and scale match perfectly.
  EXPECT_FALSE(letter_fit(20, glyph, letter));
}

TEST(ChoosePageLetter, CandidatesByCharacterAndInkColour) {
  struct Case {
    char32_t character;
    Rgb colour;
    bool chosen;
  };
  const Case cases[] = {
      {'a', {0, 0, 0}, true},
      {'b', {0, 0, 0}, false},       // another character
      {'a', {200, 0, 0}, false},     // red letters for black ink
      {'a', {60, 60, 60}, true},     // 60 in every channel is near enough
      {'a', {0, 61, 0}, false},
  };
  // The glyph has the same size as each letter below, so a refusal can come from the character or
  // the colour alone.
  const GlyphFacts glyph = solid_glyph(0, 10, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << static_cast<std::uint32_t>(c.character) << ", colour "
                                    << int{c.colour[0]} << "," << int{c.colour[1]} << "," << int{c.colour[2]});
    const std::vector<PageLetter> letters{solid_letter(c.character, 10, 20, c.colour)};
    EXPECT_EQ(choose_page_letter('a', glyph, kBlack, letters).has_value(), c.chosen);
  }
}

TEST(ChoosePageLetter, BestScoreWinsAndTiesGoToTheLaterLetter) {
  const GlyphFacts glyph = solid_glyph(0, 10, 20);
  {
    const std::vector<PageLetter> letters{solid_letter('a', 10, 20), solid_letter('a', 10, 20)};
    const auto piece = choose_page_letter('a', glyph, kBlack, letters);
    ASSERT_TRUE(piece);
    // The two pictures are identical, so the address alone tells which was taken.
    EXPECT_EQ(piece->letter, &letters[1]);
  }
  {
    // A worse letter after a perfect one does not displace it; one that does not fit is passed over.
    const std::vector<PageLetter> letters{solid_letter('a', 10, 20), letter_of('a', 10, 20, 150, 20),
                                          letter_of('a', 10, 20, 10, 20)};
    // The scores are 1.0 and 0.75, and the third letter's 10 of 200 pixels give 0.05, which is no
    // fit at all.
    const auto piece = choose_page_letter('a', glyph, kBlack, letters);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->letter, &letters[0]);
  }
  const std::vector<PageLetter> none_fit{letter_of('a', 10, 20, 10, 20)};
  EXPECT_FALSE(choose_page_letter('a', glyph, kBlack, none_fit));
}

TEST(ChoosePageLetter, CentredOnTheGlyphWithItsBaselineOnTheLine) {
  // A glyph from x 3 to 9 (centre 6) and a letter 10 wide used unscaled: placed at x 1.
  const GlyphFacts glyph = solid_glyph(3, 6, 20);
  PageLetter letter = solid_letter('a', 10, 24);
  // With 20 of the 24 rows above the baseline, the picture starts at y -20 and its last four rows
  // hang below the line.
  letter.ascent = 20;
  // The height test reads this value and not the picture's height: 24 against 20 would be 4 pixels
  // off, beyond the 2.4 allowed.
  letter.ink_height = 20;
  const std::vector<PageLetter> letters{letter};
  const auto piece = choose_page_letter('a', glyph, kBlack, letters);
  ASSERT_TRUE(piece);
  EXPECT_EQ(piece->scale, 1.0f);
  EXPECT_EQ(piece->x, 1);
  EXPECT_EQ(piece->y, -20);
  EXPECT_EQ(piece->scaled_width(), 10);
  // The size covers the whole picture, including the rows below the baseline.
  EXPECT_EQ(piece->scaled_height(), 24);
}

TEST(ChoosePageLetter, ALetterCutFromTheGlyphsOwnRenderingTakesItsPlace) {
  // The test needs this font installed at this path; a failed read fails the test here.
  const auto font = GlyphRasteriser::read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font);
  // The g reaches below the baseline and the é carries an accent, so placement is tried on more
  // than plain capitals.
  for (const char32_t character : {U'H', U'g', U'é'}) {
    const auto raster = font->rasterise(font->glyph_id(character), 60.0f, 7.0f, 0.0f);
    ASSERT_TRUE(raster);
    const GlyphFacts glyph = mark_glyph_mask(*raster);
    const PageLetter letter = fixtures::letter_from_raster(character, *raster);
    const std::vector<PageLetter> letters{letter};
    const auto piece = choose_page_letter(character, glyph, kBlack, letters);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->scale, 1.0f);
    // Centring cancels out for equal widths: left + width / 2 - width / 2 is left again.
    EXPECT_EQ(piece->x, raster->left);
    EXPECT_EQ(piece->y, raster->top);
    EXPECT_FLOAT_EQ(letter_fit(glyph.height(), glyph, letter)->score, 1.0f);
  }
}

// A letter cut from a bold word does not stand in a regular one, nor a regular letter in a bold
// one, however well their outlines overlap; a letter of the glyph's own weight does, at 300 and
// at 200 dots per inch (glyphs of 11 points).
TEST(ChoosePageLetter, OnlyALetterOfTheGlyphsWeightTakesItsPlace) {
  const auto regular = GlyphRasteriser::read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  const auto bold = GlyphRasteriser::read("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  ASSERT_TRUE(regular && bold);
  // About 53.6 and 35.8 pixels. The smaller size matters because same_weight lets glyphs with
  // strokes under 2.5 pixels pass whatever the letter's weight.
  for (float pixels : {11.0f * 300 / 72 * 1.17f, 11.0f * 200 / 72 * 1.17f}) {
    for (const char32_t character : {U'e', U't', U'g', U'a'}) {
      SCOPED_TRACE(testing::Message() << static_cast<char>(character) << " at " << pixels << " px");
      const auto regular_raster = regular->rasterise(regular->glyph_id(character), pixels, 7.0f, 0.0f);
      const auto bold_raster = bold->rasterise(bold->glyph_id(character), pixels, 7.0f, 0.0f);
      ASSERT_TRUE(regular_raster && bold_raster);
      const PageLetter regular_letter = fixtures::letter_from_raster(character, *regular_raster);
      const PageLetter bold_letter = fixtures::letter_from_raster(character, *bold_raster);
      for (bool glyph_bold : {false, true}) {
        const GlyphFacts glyph = mark_glyph_mask(glyph_bold ? *bold_raster : *regular_raster);
        const PageLetter& own = glyph_bold ? bold_letter : regular_letter;
        const PageLetter& other = glyph_bold ? regular_letter : bold_letter;
        EXPECT_FALSE(choose_page_letter(character, glyph, kBlack, std::vector<PageLetter>{other})) << glyph_bold;
        // The matching letter comes first because ties go to the later one: a letter of the other
        // weight that scored as well would displace it. The vector holds copies, so the result is
        // compared with its elements and not with own.
        const std::vector<PageLetter> both{own, other};
        const auto piece = choose_page_letter(character, glyph, kBlack, both);
        ASSERT_TRUE(piece);
        EXPECT_EQ(piece->letter, &both[0]);
      }
    }
  }
}

TEST(SampleLetter, BilinearInsideAndPaperOutside) {
  PageLetter letter;
  letter.width = 2;
  letter.height = 2;
  // Rows from the top, as bytes: 0 and 1 above, 0.2 and 0.4 below. Whole coordinates hit a pixel
  // exactly; the middle at (0.5, 0.5) averages all four to 0.4, and (1.5, 0) mixes the 1 half and
  // half with paper to 0.5.
  letter.coverage = {0, 255, 51, 102};
  struct Case {
    float x, y, expected;
  };
  const Case cases[] = {
      {0, 0, 0.0f},       {1, 0, 1.0f},       {0, 1, 0.2f},    {1, 1, 0.4f},
      {0.5f, 0, 0.5f},    {0.5f, 0.5f, 0.4f}, {-1, 0, 0.0f},   {2, 1, 0.0f},
      {-0.5f, 0, 0.0f},   {1.5f, 0, 0.5f},    {1, -0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    EXPECT_FLOAT_EQ(sample_letter(letter, c.x, c.y), c.expected);
  }
}

TEST(MarkGlyphMask, InkFromHalfCoverage) {
  GlyphCoverage raster;
  raster.left = -2;
  raster.top = -3;
  raster.width = 3;
  raster.height = 2;
  // Values on both sides of one half, with 0.5 itself counted as ink; 1.2 shows that coverage
  // above 1 is still plain ink.
  raster.coverage = {0.49f, 0.5f, 1.2f, 0.0f, 0.75f, 0.1f};
  const GlyphFacts facts = mark_glyph_mask(raster);
  EXPECT_EQ(facts.min_x, -2);
  // The maximum is exclusive: -2 plus 3 columns gives 1, one past the last column, and the centre
  // falls on half a pixel.
  EXPECT_EQ(facts.max_x, 1);
  EXPECT_EQ(facts.min_y, -3);
  EXPECT_EQ(facts.max_y, -1);
  EXPECT_FLOAT_EQ(facts.centre(), -0.5f);
  EXPECT_FLOAT_EQ(facts.height(), 2.0f);
  EXPECT_EQ(facts.mask, (std::vector<std::uint8_t>{0, 1, 1, 0, 1, 0}));
}

}  // namespace
}  // namespace pdf_engine
