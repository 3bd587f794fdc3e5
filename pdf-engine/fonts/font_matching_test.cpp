#include "fonts/font_matching.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "testing/ocr_test_pages.hpp"

namespace pdf_engine::testing {
namespace {


// A finder over a fixed table of keys, counting its calls.
struct TableFinder {
  std::map<std::string, fs::path, std::less<>> files;
  int* calls = nullptr;
  std::optional<fs::path> operator()(std::string_view key) const {
    if (calls != nullptr) ++*calls;
    const auto found = files.find(key);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
};

// Families as a Linux computer with Liberation and DejaVu offers them for the table's keys.
TableFinder linux_like_finder() {
  return {{
      {"arial", installed_font_file("Liberation Sans")},
      {"arialbold", installed_font_file("Liberation Sans:bold")},
      {"arialitalic", installed_font_file("Liberation Sans:italic")},
      {"verdana", installed_font_file("DejaVu Sans")},
      {"timesnewroman", installed_font_file("Liberation Serif")},
      {"timesnewromanbold", installed_font_file("Liberation Serif:bold")},
      {"timesnewromanitalic", installed_font_file("Liberation Serif:italic")},
      {"georgia", installed_font_file("DejaVu Serif")},
      {"couriernew", installed_font_file("Liberation Mono")},
      {"couriernewbold", installed_font_file("Liberation Mono:bold")},
      {"consolas", installed_font_file("DejaVu Sans Mono")},
      {"consolasbold", installed_font_file("DejaVu Sans Mono:bold")},
      {"verdanabold", installed_font_file("DejaVu Sans:bold")},
  }};
}

TEST(RenderTextMask, InkBoxAndBaseline) {
  const auto serif = GlyphRasteriser::read(installed_font_file("Liberation Serif"));
  ASSERT_TRUE(serif);
  const auto mask = render_text_mask(*serif, "Hxg", 64.0f);
  ASSERT_TRUE(mask);
  // H stands on the baseline with the cap height above it; g hangs below.
  const double scale = 64.0 / (serif->ascender() - serif->descender());
  EXPECT_NEAR(static_cast<double>(mask->baseline), 1341 * scale, 1.5);  // cap height of 1341 units
  EXPECT_GT(mask->mask.height, mask->baseline + 5);
  for (std::uint64_t x = 0; x < mask->mask.width / 4; ++x) {
    EXPECT_EQ(mask->mask.at(x, mask->baseline + 1), 0) << "nothing of H below the baseline row";
  }

  EXPECT_FALSE(render_text_mask(*serif, "_", 64.0f)) << "ink only below the baseline";
  EXPECT_FALSE(render_text_mask(*serif, "   ", 64.0f)) << "no ink";
  EXPECT_FALSE(render_text_mask(*serif, "x", 1e7f)) << "canvas over the limit";
  // U+4E00 is drawn as glyph 0: an empty glyph in Liberation Serif, a box in DejaVu Sans.
  EXPECT_FALSE(render_text_mask(*serif, "\xE4\xB8\x80", 64.0f));
  const auto sans = GlyphRasteriser::read(installed_font_file("DejaVu Sans"));
  ASSERT_TRUE(sans);
  const auto missing = render_text_mask(*sans, "\xE4\xB8\x80", 64.0f);
  ASSERT_TRUE(missing);
  EXPECT_GT(missing->mask.width, 10u);
}

TEST(MaskOverlap, IntersectionOverUnion) {
  GlyphMask glyphs{{{1, 1, 0, 0, 1, 1, 0, 0}, 4, 2}, 2};
  InkMask same = glyphs.mask;
  EXPECT_FLOAT_EQ(mask_overlap(same, 2, glyphs), 1.0f);
  InkMask shifted{{0, 0, 1, 1, 0, 0, 1, 1}, 4, 2};
  EXPECT_FLOAT_EQ(mask_overlap(shifted, 2, glyphs), 0.0f);
  // The rendered mask is stretched to the page width: 2 columns become 4.
  GlyphMask narrow{{{1, 0, 1, 0}, 2, 2}, 2};
  EXPECT_FLOAT_EQ(mask_overlap(same, 2, narrow), 1.0f);
  // Baselines line up: the page's ink one row lower against the same rendered rows.
  InkMask lower{{0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0}, 4, 3};
  EXPECT_FLOAT_EQ(mask_overlap(lower, 3, glyphs), 1.0f);
  EXPECT_FLOAT_EQ(mask_overlap(InkMask{{}, 0, 0}, 0, GlyphMask{{{}, 0, 0}, 0}), 0.0f);
}

TEST(MaskOverlap, EachWordMeetsItsOwnWhenTheSpacesDiffer) {
  // Two words set with a wider space on the page (a justified line) than the face's own.
  const GlyphMask rendered{{{1, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1, 1}, 7, 2}, 2};
  const InkMask page{{1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1}, 9, 2};
  EXPECT_FLOAT_EQ(mask_overlap(page, 2, rendered), 1.0f);
  // Different numbers of words: the rendering is stretched evenly, and misses.
  const InkMask three_words{{1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1}, 9, 2};
  EXPECT_LT(mask_overlap(three_words, 2, rendered), 0.75f);
}

TEST(MatchInstalledFont, TooLittleToJudgeReadsNoFont) {
  InkAnalysis analysis;
  analysis.mask = InkMask{std::vector<std::uint8_t>(40 * 20, 1), 40, 20};
  InkAnalysis narrow;
  narrow.mask = InkMask{std::vector<std::uint8_t>(3 * 20, 1), 3, 20};
  int calls = 0;
  TableFinder finder = linux_like_finder();
  finder.calls = &calls;
  EXPECT_FALSE(match_installed_font(finder, "Total", analysis, 3));
  EXPECT_FALSE(match_installed_font(finder, " \t\u00a0 ", analysis, 12));
  EXPECT_FALSE(match_installed_font(finder, "Total", narrow, 12));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(match_installed_font(TableFinder{}, "Total", analysis, 12)) << "none of the families installed";
}

// A picked line whose few letters lie far apart (a letter at each end of a wide box): no face
// set to that width fits the ink's height, so none is claimed at a size many times the line's.
TEST(MatchInstalledFont, LettersFarApartAreNotSetAtTheWidthTheySpan) {
  struct Case {
    const char* text;
    std::uint64_t width;
  };
  const Case cases[] = {{"J en", 3000}, {"a b", 1800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    constexpr std::uint64_t kHeight = 40;
    InkAnalysis analysis;
    analysis.mask = InkMask{std::vector<std::uint8_t>(c.width * kHeight, 0), c.width, kHeight};
    for (std::uint64_t y = 0; y < 33; ++y)
      for (std::uint64_t x = 0; x < 12; ++x) analysis.mask.pixels[y * c.width + x] = 1;
    for (std::uint64_t y = 12; y < 33; ++y)
      for (std::uint64_t x = c.width - 60; x < c.width; ++x) analysis.mask.pixels[y * c.width + x] = 1;
    analysis.right = c.width;
    analysis.bottom = kHeight;
    analysis.baseline = 33;
    const auto match = match_installed_font(linux_like_finder(), c.text, analysis, 33);
    if (match) {
      EXPECT_LT(match->size, 3.0f * kHeight) << match->family->key;
    }
  }
}

// Each pixel the mean of its 3 x 3 neighbourhood, turned grey and a little lighter, like a
// print read back by a scanner.
void soften(RegionPicture& page) {
  const std::vector<std::uint8_t> was = page.pixels;
  const auto grey = [&](std::uint64_t x, std::uint64_t y) {
    const std::uint8_t* p = &was[(y * page.width + x) * 4];
    return (p[0] + 2 * p[1] + p[2]) / 4;
  };
  for (std::uint64_t y = 1; y + 1 < page.height; ++y)
    for (std::uint64_t x = 1; x + 1 < page.width; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += grey(x + dx, y + dy);
      const auto value = static_cast<std::uint8_t>(std::min(255, 20 + sum / 9));
      std::uint8_t* q = &page.pixels[(y * page.width + x) * 4];
      q[0] = q[1] = q[2] = value;
    }
}

class MatchOnRenderedText : public EngineTest {
 protected:
  // The first line of a Pango page at 4 pixels per point, analysed.
  // `scanned`: the page as a scanner gives it back, grey and softened by its optics.
  std::pair<std::string, InkAnalysis> analysed_line(const std::string& font, const std::string& text,
                                                    float scale = 4.0f, bool scanned = false) {
    const fs::path pdf = pango_pdf(dir.path, "line" + std::to_string(++count), font, text);
    Document& document = open_test_document(state, "pdf_" + std::to_string(count), pdf, dir.path / "undo");
    RegionPicture page = render_whole_page(document, 0, scale);
    if (scanned) soften(page);
    const auto lines = read_lines_with_mutool(pdf, 1);
    EXPECT_EQ(lines.size(), 1u);
    const auto px = [&](double v) { return static_cast<std::uint64_t>(v * page.scale); };
    auto analysis = ink_mask(bgra_view(page), {px(lines[0].left), px(lines[0].top), px(lines[0].right) + 1,
                                               px(lines[0].bottom) + 1});
    EXPECT_TRUE(analysis);
    return {text, analysis ? *analysis : InkAnalysis{}};
  }
  int count = 0;
};

TEST_F(MatchOnRenderedText, FindsTheFamilyStyleAndSize) {
  struct Case {
    const char* font;
    const char* key;
    float points;
  };
  const Case cases[] = {
      {"Liberation Serif 12", "timesnewroman", 12},
      {"Liberation Serif Bold 12", "timesnewromanbold", 12},
      {"Liberation Sans 10", "arial", 10},
      {"Liberation Mono 11", "couriernew", 11},
      {"DejaVu Serif 14", "georgia", 14},
      // Stretched to the line, a monospaced bold face overlaps it nearly as well.
      {"DejaVu Sans Bold 12", "verdanabold", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const auto [text, analysis] = analysed_line(c.font, "Invoice total for March, paid in full");
    const auto match = match_installed_font(linux_like_finder(), text, analysis, analysis.baseline - analysis.top);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->family->key, c.key);
    EXPECT_NEAR(match->size / 4.0f, c.points, c.points * 0.08f);
    EXPECT_LT(std::fabs(std::log(match->stretch)), 0.06f);
    EXPECT_GT(match->score, 0.5f);
  }
}

TEST_F(MatchOnRenderedText, EqualScoresKeepTheEarlierRow) {
  const auto [text, analysis] = analysed_line("Liberation Sans 12", "Equal scores");
  const fs::path sans = installed_font_file("Liberation Sans");
  // Both rows find the same file, so they score the same.
  const auto match = match_installed_font(TableFinder{{{"verdana", sans}, {"arial", sans}}}, text, analysis,
                                          analysis.baseline - analysis.top);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->family->key, "arial");
  EXPECT_EQ(match->path, sans);
}

// Over every family the computer has, a regular sans line is matched to a regular face and a
// bold one to a bold face, printed and scanned, at a scanner's 300 and 200 dots per inch.
TEST_F(MatchOnRenderedText, RegularAndBoldSansLinesKeepTheirWeight) {
  const FontIndex index = scan_system_fonts();
  struct Case {
    const char* font;
    bool bold;
  };
  const Case cases[] = {
      {"DejaVu Sans 11", false},
      {"DejaVu Sans Bold 11", true},
      {"Liberation Sans 11", false},
      {"Liberation Sans Bold 11", true},
  };
  for (bool scanned : {false, true})
  for (float dpi : {300.0f, 200.0f}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.font) + " at " + std::to_string(static_cast<int>(dpi)) + " dpi" +
                   (scanned ? ", scanned" : ""));
      const auto [text, analysis] =
          analysed_line(c.font, "Invoice total for March, paid in full", dpi / 72.0f, scanned);
      const auto match = match_installed_font(index, text, analysis, analysis.baseline - analysis.top);
      ASSERT_TRUE(match);
      const std::string key(match->family->key);
      EXPECT_EQ(key.find("bold") != std::string::npos, c.bold) << key;
    }
  }
}

}  // namespace
}  // namespace pdf_engine::testing
