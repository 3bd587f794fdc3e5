/*
 * Checks which pieces a line is laid out in, where they land and when layout or composition fails.
 * The layout tests read real fonts and cut their page letters from the font's own rasters, so the
 * right choice is known beforehand. Pen positions are checked by rasterising a glyph at a pen
 * worked out by hand and comparing the coverage. The composition test needs no font: it builds its
 * letter from literal coverage values.
 */
#include "replace/letters_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "replace/page_letter_fixtures.hpp"

namespace pdf_engine {
namespace {

constexpr Rgb kBlack{0, 0, 0};
// The fonts are read from these absolute paths, so the machine running the tests must have them
// there; each layout test asserts the read before it uses the font.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// 10 points at 4 pixels a point, the letters' own width.
constexpr LetterLineStyle kStyle{10.0f, 1.0f, 4.0f, kBlack};

// Works the height out without calling layout_pixel_height, so an error in that function shows up
// as a mismatch instead of cancelling out.
float pixel_height(const GlyphRasteriser& font, const LetterLineStyle& style) {
  const double units_high = static_cast<double>(font.ascender()) - font.descender();
  return static_cast<float>(units_high / font.units_per_em() * style.size * style.pixels_per_point);
}

// The letter a scan of this very font would give for `character` (the glyph `glyph` drawn at
// the line's size), in `colour`.
PageLetter letter_from_font(const GlyphRasteriser& font, char32_t character, std::uint32_t glyph, Rgb colour = kBlack) {
  const auto raster = font.rasterise(glyph, pixel_height(font, kStyle), 0.0f, 0.0f);
  EXPECT_TRUE(raster);
  // An ASSERT cannot be used in a function that returns a value, so a failed raster is reported
  // above and an empty letter is returned to keep the test running.
  return raster ? fixtures::letter_from_raster(character, *raster, colour) : PageLetter{};
}

// Gives success a text of its own, so one string comparison covers both outcomes and a failed
// assertion can print the reason.
std::string message_of(const EngineResult<LaidOutLetters>& result) {
  return result ? std::string("laid out") : error_text(result.error());
}

TEST(LayOutInLetters, PageLettersWhereThePageHasThemAndTheFontElsewhere) {
  const auto font = GlyphRasteriser::read(kDejaVuSans);
  ASSERT_TRUE(font);
  const std::vector<PageLetter> letters{letter_from_font(*font, 'a', font->glyph_id('a')),
                                        letter_from_font(*font, 'b', font->glyph_id('b')),
                                        letter_from_font(*font, 'c', font->glyph_id('c'), {200, 0, 0})};
  // Seven characters but six pieces, since the space is passed over; the third and sixth pieces
  // are the two c's.
  const auto line = lay_out_in_letters(*font, U"abcab c", kStyle, letters);
  ASSERT_TRUE(line) << message_of(line);
  ASSERT_EQ(line->pieces.size(), 6u);
  const bool from_page[] = {true, true, false, true, true, false};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::holds_alternative<LetterPiece>(line->pieces[i]), from_page[i]);
  }
  // The red c is no letter of black text: drawn from the font, and named once per occurrence.
  EXPECT_EQ(line->missing, U"cc");
  // A page letter cut from the font's own glyph sits exactly where the glyph would be.
  const auto& second_b = std::get<LetterPiece>(line->pieces[4]);
  // Compares addresses: the piece must point into the caller's own letters and not at a copy.
  EXPECT_EQ(second_b.letter, &letters[1]);
  EXPECT_EQ(second_b.scale, 1.0f);

  // With no letters at all, each character falls back to the font and is listed as missing.
  const auto without_letters = lay_out_in_letters(*font, U"aaa", kStyle, {});
  ASSERT_TRUE(without_letters);
  EXPECT_EQ(without_letters->pieces.size(), 3u);
  EXPECT_EQ(without_letters->missing, U"aaa");
}

TEST(LayOutInLetters, PenMovesByKerningAndAdvanceAndBlanksCountAsPreviousGlyph) {
  const auto font = GlyphRasteriser::read(kLiberationSerif);
  ASSERT_TRUE(font);
  const std::uint32_t a = font->glyph_id('A');
  const std::uint32_t v = font->glyph_id('V');
  const std::uint32_t space = font->glyph_id(' ');
  // Without a kerned pair the test would pass even if layout ignored kerning.
  ASSERT_NE(font->kerning(a, v), 0) << "the test needs a kerned pair";
  const float height = pixel_height(*font, kStyle);
  // Pixels per font unit at stretch 1, which turns the hand-made pens below into pixels.
  const double unit = static_cast<double>(height) / (font->ascender() - font->descender());
  struct Case {
    std::u32string text;
    double v_pen;  // font units
  };
  // In the second case A and V are no longer neighbours, so the pairs that count are A with the
  // space and the space with V.
  const Case cases[] = {
      {U"AV", static_cast<double>(*font->advance(a) + font->kerning(a, v))},
      {U"A V", static_cast<double>(*font->advance(a) + font->kerning(a, space) + *font->advance(space) +
                                   font->kerning(space, v))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    const auto line = lay_out_in_letters(*font, c.text, kStyle, {});
    ASSERT_TRUE(line) << message_of(line);
    // The space adds no piece, so V is the second piece in both cases.
    ASSERT_EQ(line->pieces.size(), 2u);
    const auto expected = font->rasterise(v, height, 1.0f, static_cast<float>(unit * c.v_pen), 0.0f);
    const auto& drawn = std::get<GlyphCoverage>(line->pieces[1]);
    EXPECT_EQ(drawn.left, expected->left);
    // Coverage must agree value for value, which is stricter than landing on the same left pixel.
    EXPECT_EQ(drawn.coverage, expected->coverage);
  }
}

TEST(LayOutInLetters, StretchWidensTheGlyphsAndThePen) {
  const auto font = GlyphRasteriser::read(kDejaVuSans);
  ASSERT_TRUE(font);
  LetterLineStyle wide = kStyle;
  wide.stretch = 1.5f;
  const auto normal = lay_out_in_letters(*font, U"mm", kStyle, {});
  const auto stretched = lay_out_in_letters(*font, U"mm", wide, {});
  ASSERT_TRUE(normal && stretched);
  // The second m is used because its left edge depends on the pen's advance over the first one as
  // well as on its own shape.
  const auto& plain_m = std::get<GlyphCoverage>(normal->pieces[1]);
  const auto& wide_m = std::get<GlyphCoverage>(stretched->pieces[1]);
  EXPECT_EQ(wide_m.height, plain_m.height);
  // Raster sizes are whole pixels, so one and a half times the plain width holds only to within a
  // pixel or two.
  EXPECT_NEAR(wide_m.width, plain_m.width * 1.5, 2.0);
  EXPECT_NEAR(static_cast<double>(wide_m.left), plain_m.left * 1.5, 2.0);
}

TEST(LayOutInLetters, LinesThatGiveNothingOrTooMuch) {
  const auto font = GlyphRasteriser::read(kDejaVuSans);
  ASSERT_TRUE(font);
  LetterLineStyle huge = kStyle;
  // At 4 pixels a point this makes an em 20000 pixels, past the side limit of 16384.
  huge.size = 5000.0f;
  LetterLineStyle flat = kStyle;
  flat.stretch = 0.0f;
  LetterLineStyle endless = kStyle;
  // Infinity is refused with the unusable styles, before the height is compared with the limit, so
  // the message is that there is nothing to draw and not that the line is too large.
  endless.size = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::u32string text;
    LetterLineStyle style;
    const char* message;
  };
  // The first three texts have a good style but end without a piece; the next fails on its style,
  // and the runaway text fails while the line is still growing.
  const Case cases[] = {
      {"blanks only", U" \t\u00a0", kStyle, kNothingToDraw},
      {"glyphs without outlines", U"\u200b\u200b", kStyle, kNothingToDraw},
      {"an empty text", U"", kStyle, kNothingToDraw},
      {"no width", U"abc", flat, kNothingToDraw},
      {"letters taller than a picture may be", U"a", huge, kLineTooLarge},
      {"an endless size", U"a", endless, kNothingToDraw},
      {"a runaway text", std::u32string(200000, U'W'), kStyle, kLineTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(message_of(lay_out_in_letters(*font, c.text, c.style, {})), c.message);
  }
}

TEST(LayOutInLetters, ACharacterTheFontLacksIsStillMatchedByItsOwnCode) {
  const auto font = GlyphRasteriser::read(kDejaVuSans);
  ASSERT_TRUE(font);
  const char32_t lacking = U'\u4e2d';
  // Glyph 0 is what the font gives for a character it does not have; the test means nothing if the
  // font has this one.
  ASSERT_EQ(font->glyph_id(lacking), 0u);
  // The page's letter for it looks like what the font draws in its place.
  const std::vector<PageLetter> letters{letter_from_font(*font, lacking, 0)};
  const auto line = lay_out_in_letters(*font, std::u32string(1, lacking), kStyle, letters);
  ASSERT_TRUE(line) << message_of(line);
  ASSERT_EQ(line->pieces.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<LetterPiece>(line->pieces[0]));
  // Missing lists characters without a page letter, not characters the font lacks, so a match
  // leaves it empty.
  EXPECT_TRUE(line->missing.empty());
}

TEST(ComposeLinePicture, InkEdgesIgnoreBlankMargins) {
  // A letter whose picture has two blank columns on the left and one on the right.
  PageLetter letter;
  letter.width = 6;
  letter.height = 2;
  letter.ascent = 2;
  letter.coverage = {0, 0, 255, 20, 255, 0,  //
                     0, 25, 0, 255, 0, 0};   // 25/255 is under a tenth
  // Placed at x 10 with its lower edge on the baseline: the letter covers x 10 to 16 and y -2 to
  // 0.
  const std::vector<DrawnPiece> pieces{LetterPiece{&letter, 1.0f, 10, -2}};
  const auto line = compose_line_picture(pieces, {1, 2, 3});
  ASSERT_TRUE(line);
  EXPECT_EQ(line->origin_x, 9);
  EXPECT_EQ(line->origin_y, -3);
  // Letter columns 2 to 4 hold ink; with the margin they are canvas columns 3 to 5, so the ink
  // runs from 9 + 3 to 9 + 5 + 1.
  EXPECT_EQ(line->ink_left, 12);
  EXPECT_EQ(line->ink_right, 15);
  // The picture keeps its margins: 6 + 2 across and 2 + 2 down.
  EXPECT_EQ(line->picture.width, 8u);
  EXPECT_EQ(line->picture.height, 4u);

  PageLetter faint = letter;
  // Each of the 6 x 2 pixels has some coverage but stays under the ink threshold, so the canvas is
  // painted and still counts as blank.
  faint.coverage.assign(12, 25);
  const std::vector<DrawnPiece> nothing{LetterPiece{&faint, 1.0f, 0, -2}};
  const auto blank = compose_line_picture(nothing, kBlack);
  ASSERT_FALSE(blank);
  EXPECT_EQ(error_text(blank.error()), kNothingToDraw);
}

}  // namespace
}  // namespace pdf_engine
