#include "fonts/font_subset.hpp"

#include <gtest/gtest.h>
#include <hb.h>

#include <fstream>
#include <iterator>

#include "fonts/font_embedding.hpp"

namespace pdf_engine {
namespace {

const char kLiberationSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kNimbusSans[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

FontBytes read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The glyph count of the font and whether its cmap maps the character.
struct FontLook {
  unsigned glyphs = 0;
  std::vector<hb_tag_t> tables;
  bool maps(char32_t c) const {
    hb_codepoint_t glyph = 0;
    return font && hb_font_get_nominal_glyph(font, c, &glyph) && glyph != 0;
  }
  hb_blob_t* blob = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  explicit FontLook(const FontBytes& bytes) {
    blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), bytes.size(), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(blob, 0);
    font = hb_font_create(face);
    glyphs = hb_face_get_glyph_count(face);
    unsigned count = 64;
    tables.resize(count);
    hb_face_get_table_tags(face, 0, &count, tables.data());
    tables.resize(count);
  }
  ~FontLook() {
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  // Glyphs the subset kept: the others are left empty and without width at their ids.
  unsigned kept() const {
    unsigned count = 0;
    for (hb_codepoint_t g = 0; g < glyphs; ++g) {
      hb_glyph_extents_t extents{};
      if (hb_font_get_glyph_h_advance(font, g) != 0 || (hb_font_get_glyph_extents(font, g, &extents) && extents.width != 0))
        ++count;
    }
    return count;
  }
  hb_codepoint_t glyph(char32_t c) const {
    hb_codepoint_t id = 0;
    hb_font_get_nominal_glyph(font, c, &id);
    return id;
  }
  bool has_table(const char* tag) const {
    return std::find(tables.begin(), tables.end(), hb_tag_from_string(tag, 4)) != tables.end();
  }
};

TEST(FontSubset, KeepsTheTextsGlyphsAndTheNamedTables) {
  const FontBytes whole = read(kLiberationSans);
  ASSERT_FALSE(whole.empty()) << "scripts/setup.sh installs fonts-liberation2";
  SubsetResult result = subset_font_for_text(whole, U"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105");
  ASSERT_TRUE(std::holds_alternative<FontBytes>(result));
  const FontBytes& subset = std::get<FontBytes>(result);
  EXPECT_LT(subset.size() * 10, whole.size());  // tens of KB, not the whole font
  FontLook look(subset);
  // glyph 0, the space and the eleven distinct letters, plus the parts that accented letters
  // are composed of (base letters and accents)
  EXPECT_GE(look.kept(), 13u);
  EXPECT_LE(look.kept(), 30u);
  // Each at its glyph id in the whole font, so a bigger subset can take this one's place.
  FontLook font(whole);
  for (char32_t c : std::u32string(U"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105")) {
    EXPECT_TRUE(look.maps(c)) << int(c);
    EXPECT_EQ(look.glyph(c), font.glyph(c)) << int(c);
  }
  EXPECT_FALSE(look.maps(U'Q'));
  for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp", "name", "OS/2", "post", "cvt ", "fpgm", "prep", "glyf", "loca"})
    EXPECT_TRUE(look.has_table(tag)) << tag;
  for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "gasp"}) EXPECT_FALSE(look.has_table(tag)) << tag;
}

TEST(FontSubset, CffOutlinesAreCutToo) {
  const FontBytes whole = read(kNimbusSans);
  ASSERT_FALSE(whole.empty()) << "scripts/setup.sh installs fonts-urw-base35";
  SubsetResult result = subset_font_for_text(whole, U"Nimbus");
  ASSERT_TRUE(std::holds_alternative<FontBytes>(result));
  FontLook look(std::get<FontBytes>(result));
  EXPECT_TRUE(look.has_table("CFF "));
  EXPECT_TRUE(look.maps(U'N'));
  EXPECT_LT(std::get<FontBytes>(result).size() * 5, whole.size());
}

TEST(FontSubset, WhatTheFontLacksAndWhatItMayLack) {
  const FontBytes whole = read(kLiberationSans);
  // A letter the font does not have: the font cannot write the text.
  EXPECT_TRUE(std::holds_alternative<FontLacksText>(subset_font_for_text(whole, U"abc\u4E2D")));
  // White space it lacks (ideographic space) is allowed; tabs and line feeds are not looked up.
  SubsetResult spaced = subset_font_for_text(whole, U"a\u3000b\tc\n");
  ASSERT_TRUE(std::holds_alternative<FontBytes>(spaced));
  EXPECT_EQ(FontLook(std::get<FontBytes>(spaced)).kept(), 5u);  // notdef, space, a, b, c
  // Only blanks: glyph 0 and the space.
  SubsetResult blanks = subset_font_for_text(whole, U"   ");
  ASSERT_TRUE(std::holds_alternative<FontBytes>(blanks));
  EXPECT_EQ(FontLook(std::get<FontBytes>(blanks)).kept(), 2u);
  // Bytes that are no font: no subset, the whole file is left to the library to refuse.
  EXPECT_TRUE(std::holds_alternative<NoSubset>(subset_font_for_text(FontBytes{1, 2, 3}, U"abc")));
}

TEST(FontChars, PrintableCharactersOnceInOrder) {
  struct Case {
    std::string text;
    std::u32string chars;
  };
  const Case cases[] = {
      {"abc", U"abc"},      {"cba", U"abc"},          {"cabbage", U"abceg"},
      {"a\tb\nc", U"abc"},  {"   ", U" "},            {"x\xC2\x85y\xC2\xA0", U"xy\u00A0"},  // NEL is a control
  };
  for (const Case& c : cases) EXPECT_EQ(font_chars(c.text), c.chars) << c.text;
  // A document's fonts are one per file, however its path is spelled.
  DocumentFonts fonts;
  fonts.installed.emplace("/a/f.ttf", EmbeddedFont{});
  EXPECT_TRUE(fonts.installed.contains("/a//f.ttf"));
  EXPECT_EQ(printable_chars(U"a\u007Fb\u009F\u00A0"), U"ab\u00A0");
}

}  // namespace
}  // namespace pdf_engine
