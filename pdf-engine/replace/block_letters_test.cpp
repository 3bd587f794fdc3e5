#include "replace/block_letters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "replace/page_letter_fixtures.hpp"

namespace pdf_engine {
namespace {

constexpr Rgb kBlack{0, 0, 0};
const char* const kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// Read as 10 points at 4 pixels a point, the letters' own width.
constexpr LetterLineStyle kReadStyle{10.0f, 1.0f, 4.0f, kBlack};

// The letter a scan of this font at `size` points would give for `character`.
PageLetter scanned_letter(const GlyphRasteriser& font, char32_t character, float size, Rgb colour = kBlack) {
  LetterLineStyle style = kReadStyle;
  style.size = size;
  const auto raster = font.rasterise(font.glyph_id(character), layout_pixel_height(font, style), 0.0f, 0.0f);
  EXPECT_TRUE(raster);
  return raster ? fixtures::letter_from_raster(character, *raster, colour) : PageLetter{};
}

std::vector<PageLetter> scanned_letters(const GlyphRasteriser& font, std::u32string_view characters, float size,
                                        Rgb colour = kBlack) {
  std::vector<PageLetter> letters;
  for (const char32_t c : characters) letters.push_back(scanned_letter(font, c, size, colour));
  return letters;
}

// A line whose size was read a quarter too large (a grey header, a footnote) is laid out at the
// size of the block's own letters, and then uses them all; where they say nothing sure of the
// size, the size read stands.
TEST(BlockLetterSizeFactor, TheBlocksOwnLettersTellTheSize) {
  const auto font = GlyphRasteriser::read(kLiberationSerif);
  ASSERT_TRUE(font);
  const std::u32string text = U"note home";
  std::vector<PageLetter> with_a_miscut = scanned_letters(*font, U"notehm", 8.0f);
  with_a_miscut.push_back(scanned_letter(*font, U'o', 14.0f));  // two letters taken for one
  struct Case {
    const char* what;
    std::vector<PageLetter> letters;
    float factor;
  };
  const Case cases[] = {
      {"letters of 8 points", scanned_letters(*font, U"notehm", 8.0f), 0.8f},
      {"and one cut too tall", with_a_miscut, 0.8f},
      {"letters of 10.3 points: within 5 %", scanned_letters(*font, U"notehm", 10.3f), 1.0f},
      {"two characters only", scanned_letters(*font, U"no", 8.0f), 1.0f},
      {"letters of another ink", scanned_letters(*font, U"notehm", 8.0f, {200, 0, 0}), 1.0f},
      {"no letters", {}, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float factor = block_letter_size_factor(*font, text, kReadStyle, c.letters);
    // Heights are whole pixels: a pixel of an x-height of 19 is 0.05.
    EXPECT_NEAR(factor, c.factor, 0.05f);

    // Laid out at the size they give, the block's letters are the new text's letters.
    if (c.factor == 1.0f) continue;
    const auto as_read = lay_out_in_letters(*font, text, kReadStyle, c.letters);
    ASSERT_TRUE(as_read);
    EXPECT_EQ(as_read->missing, U"notehome");
    LetterLineStyle sized = kReadStyle;
    sized.size *= factor;
    const auto resized = lay_out_in_letters(*font, text, sized, c.letters);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->missing, U"");
  }
}

using fixtures::solid_letter;

// Centred on a glyph 10 pixels wide, a letter 24 wide shares 10 / 24 of their ink, under the
// page letters' floor but a letter the block shows; 36 wide it shares too little.
TEST(ChooseBlockLetter, ALetterOfTheBlockStandsInWhereTheLayoutFaceDiffers) {
  const GlyphFacts glyph = fixtures::solid_glyph(0, 10, 20);
  struct Case {
    const char* what;
    std::vector<PageLetter> letters;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {"overlap 0.42", {solid_letter('a', 24, 20)}, 0},
      {"overlap 0.28", {solid_letter('a', 36, 20)}, std::nullopt},
      {"the better overlap of two", {solid_letter('a', 24, 20), solid_letter('a', 20, 20)}, 1},
      {"another character", {solid_letter('b', 24, 20)}, std::nullopt},
      {"another ink", {solid_letter('a', 24, 20, {200, 0, 0})}, std::nullopt},
      // 23 is within 20 % of the glyph's 20 and within 12 % of the block's letters of it.
      {"a descender longer by 3", {solid_letter('a', 20, 23)}, 0},
      {"a whole size larger", {solid_letter('a', 20, 26)}, std::nullopt},
      // Equal overlaps: the later wins; the short one is out of the spread of the block's a.
      {"far from its fellows' height", {solid_letter('a', 20, 20), solid_letter('a', 20, 20), solid_letter('a', 24, 16)}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto piece = choose_block_letter('a', glyph, kBlack, c.letters);
    ASSERT_EQ(piece.has_value(), c.chosen.has_value());
    if (!piece) continue;
    EXPECT_EQ(piece->letter, &c.letters[*c.chosen]);
    // At its own size, centred on the glyph, on the baseline.
    EXPECT_EQ(piece->scale, 1.0f);
    EXPECT_EQ(piece->x, 5 - static_cast<std::int64_t>(piece->letter->width) / 2);
    EXPECT_EQ(piece->y, -static_cast<std::int64_t>(piece->letter->ascent));
  }
  // The first letter is one no page letter's test would take.
  EXPECT_FALSE(choose_page_letter('a', glyph, kBlack, cases[0].letters));

  // A small mark may differ by 3 pixels (a comma's tail), not by 4.
  const GlyphFacts comma = fixtures::solid_glyph(0, 6, 12);
  const std::vector<PageLetter> shorter{solid_letter(',', 8, 9)};
  const std::vector<PageLetter> shorter_still{solid_letter(',', 8, 8)};
  EXPECT_FALSE(choose_page_letter(',', comma, kBlack, shorter));
  EXPECT_TRUE(choose_block_letter(',', comma, kBlack, shorter));
  EXPECT_FALSE(choose_block_letter(',', comma, kBlack, shorter_still));
}

// Letters of `characters` `height` pixels tall, cut from run `run`.
std::vector<PageLetter> run_of(std::u32string_view characters, std::uint64_t height, std::uint32_t run,
                               Rgb colour = kBlack) {
  std::vector<PageLetter> letters;
  for (const char32_t c : characters) {
    letters.push_back(solid_letter(c, 10, height, colour));
    letters.back().run = run;
  }
  return letters;
}

// Which other lines of the page count as lines of the block's size: those whose letters of the
// block's characters are as tall as the block's.
TEST(LettersAtBlockSize, LinesWhoseLettersStandAsTallAsTheBlocks) {
  const std::vector<PageLetter> block = run_of(U"abcd", 20, 0);
  struct Case {
    const char* what;
    std::vector<PageLetter> run;
    bool taken;
  };
  const Case cases[] = {
      {"as tall, with a comma", run_of(U"abc,", 20, 1), true},
      {"within 5 %", run_of(U"abc,", 21, 1), true},
      {"a heading a fifth taller", run_of(U"abc,", 24, 1), false},
      {"two characters in common", run_of(U"ab,", 20, 1), false},
      {"another ink", run_of(U"abc,", 20, 1, {200, 0, 0}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PageLetter> page = block;
    page.insert(page.end(), c.run.begin(), c.run.end());
    const std::vector<PageLetter> taken = letters_at_block_size(page, block, kBlack);
    EXPECT_EQ(taken.size(), c.taken ? c.run.size() : 0u);
  }
}

}  // namespace
}  // namespace pdf_engine
