// Ink analysis, measured lines and cut letters on pages rendered by our library.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ocr/measured_lines.hpp"
#include "testing/ocr_test_pages.hpp"
#include "ocr/page_letters.hpp"
#include "ocr/text_recognition.hpp"

namespace pdf_engine::testing {
namespace {

constexpr float kPickScale = 4.0f;

Rgb rgb_of(const std::string& hex) {
  const auto value = std::strtoul(hex.c_str() + 1, nullptr, 16);
  return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

void expect_colour_near(const Rgb& got, const Rgb& expected, int tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(got[k], expected[k], tolerance) << what << " channel " << k;
  }
}

// The pixel box of a line that MuPDF read, at the picture's scale.
PixelRect pixel_box(const ReadLine& line, const RegionPicture& page) {
  const auto px = [&](double v) { return static_cast<std::uint64_t>(std::max(0.0, v * page.scale)); };
  return {px(line.left), px(line.top), px(line.right) + 1, px(line.bottom) + 1};
}

using RenderedInk = EngineTest;

TEST_F(RenderedInk, BaselineAndColoursOfSetText) {
  struct Case {
    const char* font;
    const char* ink;
    const char* paper;
  };
  const Case cases[] = {
      {"Liberation Serif 12", "#000000", "#ffffff"},
      {"Liberation Sans 12", "#336699", "#ffffff"},
      {"DejaVu Sans Bold 12", "#ffffff", "#202040"},  // white text on a dark box
      {"Liberation Mono 9", "#8b0000", "#fff8e0"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.font);
    const fs::path pdf = pango_pdf(dir.path, "set" + std::to_string(n), c.font,
                                   "Quarterly figures, adjusted for July", c.ink, c.paper);
    Document& document = open_test_document(state, "pdf_" + std::to_string(++n), pdf, dir.path / "undo");
    const auto lines = read_lines_with_mutool(pdf, 1);
    ASSERT_EQ(lines.size(), 1u);
    const RegionPicture page = render_whole_page(document, 0, kPickScale);
    const auto analysis = ink_mask(bgra_view(page), pixel_box(lines[0], page));
    ASSERT_TRUE(analysis);
    EXPECT_NEAR(static_cast<double>(analysis->baseline), lines[0].baseline * page.scale, 1.0);
    expect_colour_near(analysis->ink, rgb_of(c.ink), 8, "ink");
    expect_colour_near(analysis->paper, rgb_of(c.paper), 8, "paper");
  }
}

TEST_F(RenderedInk, BaselinesOfACorpusPage) {
  const fs::path pdf = corpus("021-pdfa/crazyones-pdfa.pdf");
  Document& document = open_test_document(state, "pdf_1", pdf, dir.path / "undo");
  const RegionPicture page = render_whole_page(document, 0, kPickScale);
  const auto lines = read_lines_with_mutool(pdf, 1);
  ASSERT_GE(lines.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(lines[i].text);
    const auto analysis = ink_mask(bgra_view(page), pixel_box(lines[i], page));
    ASSERT_TRUE(analysis);
    EXPECT_NEAR(static_cast<double>(analysis->baseline), lines[i].baseline * page.scale, 1.0);
    expect_colour_near(analysis->ink, rgb_of(lines[i].colour), 8, "ink");
    expect_colour_near(analysis->paper, {255, 255, 255}, 8, "paper");
  }
}

TEST(OcrBlockLines, PixelsBecomePagePoints) {
  RegionPicture region;
  region.scale = 4;
  region.box_left = 0;
  region.box_top = 800;
  MeasuredLine line;
  line.text = "Total";
  line.analysis.left = 40;
  line.analysis.right = 80;
  line.analysis.top = 100;
  line.analysis.bottom = 140;
  line.analysis.baseline = 132;
  const auto block_lines = ocr_block_lines({line}, region, 1.0f);
  ASSERT_EQ(block_lines.size(), 1u);
  EXPECT_EQ(block_lines[0].rect, (app_core::Rect{10, 765, 20, 775}));
  EXPECT_EQ(block_lines[0].baseline, 767);
  EXPECT_EQ(block_lines[0].size, 8);  // from the top of the ink to the baseline only
  EXPECT_EQ(block_lines[0].text, "Total");
  EXPECT_TRUE(block_lines[0].objects.empty());

  // Offsets of the region inside the rendering of the whole visible box, and a size factor.
  region.origin_x = 8;
  region.origin_y = 40;
  region.box_left = 36;
  const auto moved = ocr_block_lines({line}, region, 1.5f);
  EXPECT_EQ(moved[0].rect, (app_core::Rect{48, 755, 58, 765}));
  EXPECT_EQ(moved[0].baseline, 757);
  EXPECT_EQ(moved[0].size, 12);
}

TEST(MeasureOcrLines, LinesWithoutInkOrTextAreLeftOut) {
  std::vector<std::uint8_t> flat(100 * 40 * 4, 200);
  std::vector<std::uint8_t> inked = flat;
  for (int y = 10; y < 26; ++y) {
    for (int x = 0; x < 60; ++x) {
      if (x % 6 < 3) std::fill_n(&inked[(y * 100 + x) * 4], 3, 0);
    }
  }
  const OcrLine words = {{"Hello", -5, -3, 30, 28}, {"world", 32, 8, 60, 28}};
  const OcrLine spaces = {{" ", 0, 8, 30, 28}, {"\xC2\xA0", 32, 8, 60, 28}};
  EXPECT_TRUE(measure_ocr_lines({words}, {flat.data(), 100, 40}).empty());
  EXPECT_TRUE(measure_ocr_lines({spaces}, {inked.data(), 100, 40}).empty());
  const auto measured = measure_ocr_lines({words, spaces}, {inked.data(), 100, 40});
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].text, "Hello world");
  EXPECT_EQ(measured[0].analysis.left, 0u) << "a box left of the picture starts at column 0";
  EXPECT_EQ(measured[0].analysis.top, 10u);
  EXPECT_EQ(measured[0].analysis.baseline, 26u);
}

using CutLetters = EngineTest;

TEST_F(CutLetters, OneLetterPerCharacterOfRenderedWords) {
  const fs::path pdf = pango_pdf(dir.path, "letters", "Liberation Sans 14", "Quiet pixel in mind, 42 jugs");
  Document& document = open_test_document(state, "pdf_1", pdf, dir.path / "undo");
  const RegionPicture page = render_whole_page(document, 0, kPickScale);
  auto lines = recognize_region(page.pixels.data(), page.width, page.height, page.scale);
  ASSERT_TRUE(lines) << error_text(lines.error());
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(collect_ocr_boxes((*lines)[0]), "Quiet pixel in mind, 42 jugs");

  std::size_t letters_seen = 0;
  for (const OcrLine& run : merge_rows((*lines)[0])) {
    PixelRect box{UINT64_MAX, UINT64_MAX, 0, 0};
    for (const OcrWord& w : run) {
      box.x0 = std::min<std::uint64_t>(box.x0, static_cast<std::uint64_t>(w.left));
      box.y0 = std::min<std::uint64_t>(box.y0, static_cast<std::uint64_t>(w.top));
      box.x1 = std::max<std::uint64_t>(box.x1, static_cast<std::uint64_t>(std::ceil(w.right)));
      box.y1 = std::max<std::uint64_t>(box.y1, static_cast<std::uint64_t>(std::ceil(w.bottom)));
    }
    const auto analysis = ink_mask(bgra_view(page), box);
    ASSERT_TRUE(analysis);
    const auto letters = ink_boxes_by_row(bgra_view(page), *analysis, run);
    std::u32string shown;
    for (const PageLetter& letter : letters) {
      shown += letter.character;
      EXPECT_EQ(letter.baseline, analysis->baseline);
      EXPECT_EQ(letter.coverage.size(), letter.width * letter.height);
      EXPECT_EQ(*std::max_element(letter.coverage.begin(), letter.coverage.end()), 255);
      if (letter.character == U'i') {
        // An i's stem alone is an x-height (about 29 pixels here); with its dot about 41.
        EXPECT_GT(letter.ink_height, 35u) << "the dot joins the stem";
      }
    }
    letters_seen += letters.size();
    std::u32string expected;
    for (const OcrWord& w : run) {
      for (char c : w.text) expected += static_cast<char32_t>(c);
    }
    EXPECT_EQ(shown, expected);
  }
  EXPECT_EQ(letters_seen, 23u);
}

// Black pieces on white, analysed; the analysis' colours then set to `ink` and `paper`, and its
// baseline moved down by `baseline_drop` rows.
struct Piece {
  std::uint64_t x0, x1, y0, y1;
};
std::vector<PageLetter> cut(const std::vector<Piece>& pieces, const OcrLine& words, Rgb ink = {0, 0, 0},
                            Rgb paper = {255, 255, 255}, std::uint64_t baseline_drop = 0, std::uint64_t width = 60) {
  const std::uint64_t height = 30;
  std::vector<std::uint8_t> pixels(width * height * 4, 255);
  for (const Piece& p : pieces) {
    for (std::uint64_t y = p.y0; y < p.y1; ++y) {
      for (std::uint64_t x = p.x0; x < p.x1; ++x) std::fill_n(&pixels[(y * width + x) * 4], 3, 0);
    }
  }
  const BgraView view{pixels.data(), width, height};
  const auto analysis = ink_mask(view, {2, 4, width - 2, 24});
  EXPECT_TRUE(analysis);
  if (!analysis) return {};
  InkAnalysis a = *analysis;
  a.ink = ink;
  a.paper = paper;
  a.baseline += baseline_drop;
  return ink_boxes_by_row(view, a, words);
}

TEST(InkBoxesByRow, PiecesJoinAtThreeTenthsOverlap) {
  // A stem of 10 columns (x 10..19) and a dot above it.
  struct Case {
    const char* name;
    std::uint64_t dot_x0, dot_x1;
    std::size_t letters;
  };
  const Case cases[] = {
      {"overlap of exactly 3 of 10 columns joins", 17, 27, 1},
      {"overlap of 2 of 10 stays apart", 18, 28, 2},
      {"dot over the middle", 12, 17, 1},
  };
  for (const Case& c : cases) {
    const auto letters = cut({{10, 20, 10, 20}, {c.dot_x0, c.dot_x1, 5, 8}}, {{c.letters == 1 ? "i" : "ij", 8, 4, 30, 22}});
    EXPECT_EQ(letters.size(), c.letters) << c.name;
  }
}

TEST(InkBoxesByRow, WordsThatDoNotPairGiveNoLetters) {
  const std::vector<Piece> pieces = {{5, 8, 10, 20}, {12, 15, 10, 20}, {30, 33, 10, 20}, {37, 40, 10, 20}};
  // First word: two pieces, three characters; second: two pieces, two characters (space aside).
  const auto letters = cut(pieces, {{"abc", 4, 8, 17, 21}, {"d e", 29, 8, 42, 21}});
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_EQ(letters[0].character, U'd');
  EXPECT_EQ(letters[1].character, U'e');
  EXPECT_EQ(letters[0].left, 29u);
  EXPECT_EQ(letters[0].width, 5u);
  EXPECT_EQ(letters[0].ascent, letters[0].baseline - 9);
  EXPECT_EQ(letters[0].ink_height, 10u);
}

TEST(InkBoxesByRow, LettersTypeJoinedGiveTheLettersBesideThem) {
  struct Case {
    const char* word;
    std::size_t pieces;
    const char32_t* letters;  // what the pieces give, in order
  };
  // "fine" set with its fi joined; "Office" with ff joined and i apart, or f apart and fi
  // joined: which the pieces show cannot be told, so only the letters outside them are cut.
  const Case cases[] = {
      {"fine", 3, U"ne"},
      {"Office", 5, U"Oce"},
      {"Office", 4, U"Oce"},
      {"abc", 2, U""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " in " + std::to_string(c.pieces) + " pieces");
    std::vector<Piece> pieces;
    for (std::uint64_t i = 0; i < c.pieces; ++i) pieces.push_back({4 + 6 * i, 7 + 6 * i, 10, 20});
    const auto letters = cut(pieces, {{c.word, 3, 8, static_cast<float>(8 + 6 * c.pieces), 21}});
    std::u32string shown;
    for (const PageLetter& letter : letters) shown += letter.character;
    EXPECT_EQ(shown, std::u32string(c.letters));
  }
}

TEST(InkBoxesByRow, TouchingLettersAreCutApartAtTheirBridge) {
  // An o, and an r whose arm runs into the t's crossbar: one piece of ink for r and t. Only the
  // t's stem rises above the x-height (rows 8..19; the o and the r hold rows 12..19). And a
  // frame's upright rule beside a word is no letter of it.
  struct Case {
    const char* word;
    std::vector<Piece> pieces;
    const char32_t* letters;
    std::vector<std::uint64_t> ink_heights;
  };
  const Case cases[] = {
      {"ort", {{4, 12, 12, 20}, {15, 18, 12, 20}, {18, 22, 12, 14}, {22, 30, 12, 14}, {24, 27, 8, 20}}, U"ort", {8, 8, 12}},
      {"rto", {{4, 7, 12, 20}, {7, 11, 12, 14}, {11, 19, 12, 14}, {13, 16, 8, 20}, {22, 30, 12, 20}}, U"rto", {8, 12, 8}},
      // A comma tucked under the tail of the g before it: the pieces overlap across.
      {"og,", {{4, 12, 10, 18}, {15, 21, 10, 20}, {15, 25, 20, 22}, {22, 25, 12, 19}}, U"og,", {8, 12, 7}},
      // The word's box reaches over a frame's rule beside it.
      {"ort", {{4, 12, 12, 20}, {15, 18, 12, 20}, {18, 22, 12, 14}, {22, 30, 12, 14}, {24, 27, 8, 20}, {34, 36, 4, 24}},
       U"ort", {8, 8, 12}},
      // Pieces of even widths read as more characters are no touching letters.
      {"abc", {{5, 8, 10, 20}, {12, 15, 10, 20}}, U"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto letters = cut(c.pieces, {{c.word, 3, 6, 38, 21}});
    std::u32string shown;
    std::vector<std::uint64_t> heights;
    for (const PageLetter& letter : letters) {
      shown += letter.character;
      heights.push_back(letter.ink_height);
    }
    EXPECT_EQ(shown, std::u32string(c.letters));
    EXPECT_EQ(heights, c.ink_heights);
  }
}

TEST(InkBoxesByRow, ALetterTheScanBrokeInTwoIsCutWhole) {
  // "nnnn" sets the run's letters: 6 columns for an n, 10 rows tall. Then a word whose ink has
  // more groups than it has characters; a capital of this run is about 8 columns wide.
  const std::vector<Piece> run = {{4, 10, 10, 20}, {12, 18, 10, 20}, {20, 26, 10, 20}, {28, 34, 10, 20}};
  const Piece a_leg = {44, 47, 12, 20}, a_rest = {48, 52, 8, 20};
  struct Case {
    const char* name;
    const char* word;
    std::vector<Piece> pieces;
    const char32_t* letters;  // after the run's "nnnn"
    std::vector<std::uint64_t> ink_widths;
  };
  const Case cases[] = {
      {"an A whose leg the scan left a column apart", "A", {a_leg, a_rest}, U"A", {8}},
      {"the broken A beside a whole n", "An", {a_leg, a_rest, {54, 60, 10, 20}}, U"An", {8, 6}},
      {"an r and an n read as m: two whole letters", "m", {{44, 49, 10, 20}, {50, 56, 10, 20}}, U"", {}},
      {"three even pieces for a and b: which one broke cannot be told", "ab",
       {{44, 47, 10, 20}, {48, 51, 10, 20}, {52, 55, 10, 20}}, U"", {}},
      {"the A's pieces three columns apart", "A", {{44, 47, 12, 20}, {50, 54, 8, 20}}, U"", {}},
      {"two pieces far too wide together for an l", "l", {{44, 47, 8, 20}, {48, 52, 8, 20}}, U"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Piece> pieces = run;
    pieces.insert(pieces.end(), c.pieces.begin(), c.pieces.end());
    const auto letters = cut(pieces, {{"nnnn", 3, 8, 35, 21}, {c.word, 43, 6, 62, 21}}, {0, 0, 0}, {255, 255, 255}, 0, 70);
    std::u32string shown;
    std::vector<std::uint64_t> ink_widths;
    for (const PageLetter& letter : letters) {
      shown += letter.character;
      if (letter.left + 1 >= 43) ink_widths.push_back(letter.width - 2);  // the box is grown a pixel each side
    }
    EXPECT_EQ(shown, U"nnnn" + std::u32string(c.letters));
    EXPECT_EQ(ink_widths, c.ink_widths);
  }
}

TEST(InkBoxesByRow, ABaselineFoundBelowTheLettersFeetIsRaisedToThem) {
  // Four letters standing on row 20, the last with a descender to row 24. A coloured box's edge
  // under the words can put the run's baseline rows below them; letters placed from it would
  // stand too high against any glyph.
  const std::vector<Piece> pieces = {{5, 10, 10, 20}, {13, 18, 10, 20}, {21, 26, 10, 20}, {29, 34, 10, 24}};
  struct Case {
    std::uint64_t drop;
    std::uint64_t baseline;
  };
  const Case cases[] = {
      {0, 20},
      {2, 22},  // two rows is a pixel's wobble at this height: kept
      {3, 20},
      {8, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    const auto letters = cut(pieces, {{"abcp", 4, 8, 35, 25}}, {0, 0, 0}, {255, 255, 255}, c.drop);
    ASSERT_EQ(letters.size(), 4u);
    for (const PageLetter& letter : letters) {
      EXPECT_EQ(letter.baseline, c.baseline);
      EXPECT_EQ(letter.ascent, c.baseline - 9);
    }
  }
}

TEST(InkBoxesByRow, TooLittleContrastGivesNothing) {
  const std::vector<Piece> pieces = {{5, 8, 10, 20}};
  // Against white paper: ink of luminance 224 (contrast 31) and about 225.1 (contrast 29.9).
  EXPECT_EQ(cut(pieces, {{"l", 4, 8, 9, 21}}, {224, 224, 224}).size(), 1u);
  EXPECT_TRUE(cut(pieces, {{"l", 4, 8, 9, 21}}, {225, 225, 226}).empty());
}

}  // namespace
}  // namespace pdf_engine::testing
