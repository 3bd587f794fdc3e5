#include "fonts/page_font_facts.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace pdf_engine {
namespace {

// What the stand-in library reports for its one font.
struct FakeFont {
  int weight = -1;
  int flags = 0;
  std::string base_name;
  std::string family;
  bool invalid_utf8_name = false;
};
FakeFont fake;

size_t copy_name(const std::string& text, char* buffer, size_t length) {
  const size_t needed = text.size() + 1;
  if (buffer && length >= needed) std::memcpy(buffer, text.c_str(), needed);
  return needed;
}

// The font functions of a library table answering from `fake`.
PdfiumFunctions fake_font_table() {
  PdfiumFunctions table;
  table.FPDFFont_GetWeight = [](FPDF_FONT) { return fake.weight; };
  table.FPDFFont_GetFlags = [](FPDF_FONT) { return fake.flags; };
  table.FPDFFont_GetBaseFontName = [](FPDF_FONT, char* buffer, size_t length) {
    return copy_name(fake.invalid_utf8_name ? std::string("Arial\xff") : fake.base_name, buffer, length);
  };
  table.FPDFFont_GetFamilyName = [](FPDF_FONT, char* buffer, size_t length) {
    return copy_name(fake.family, buffer, length);
  };
  table.FPDFFont_GetFontData = [](FPDF_FONT, uint8_t*, size_t, size_t* needed) -> FPDF_BOOL {
    *needed = 0;
    return false;  // not embedded: the name alone tells serif from sans
  };
  return table;
}

FontFacts facts_of(FakeFont font) {
  fake = std::move(font);
  static const PdfiumFunctions table = fake_font_table();
  return font_style_from_name(PdfiumCalls(table), reinterpret_cast<FPDF_FONT>(&fake));
}

constexpr int kForceBold = 0x40000;

TEST(FontFacts, BoldFromWeightFlagsAndName) {
  struct Case {
    int weight;
    int flags;
    const char* name;
    bool bold;
  };
  const Case cases[] = {
      {700, 0, "Foo", true},
      {400, kForceBold, "Arial", true},
      {550, kForceBold, "Foo", false},  // a weight of the font's own is not overruled by the flag
      {650, 0, "Foo", true},
      {-1, kForceBold, "Foo", true},    // the library cannot tell: the flag decides
      {-1, 0, "Foo", false},
      {400, 0, "ABCDEF+Arial-BoldMT", true},
      {400, 0, "BOLDAB+Arial", false},  // the subset tag is not part of the name test
      {400, 0, "Arial-BlackItalic", true},
      {400, 0, "HeavyMetal", true},
      {400, 0, "Boldface", true},
      {0, kForceBold, "Foo", false},    // 0 is a weight of its own below 600
      // pdfTeX writes neither weight nor ForceBold: the name's style words and TeX's short forms.
      {-1, 4, "MZBJZT+NimbusRomNo9L-Medi", true},
      {-1, 4, "SNCSTG+CMBX12", true},
      {-1, 4, "TACTGM+NimbusRomNo9L-Regu", false},
      {-1, 4, "CMR10", false},
      {400, 0, "MinionPro-Semibold", true},
      {400, 0, "GillSans-Bd", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(facts_of({c.weight, c.flags, c.name, ""}).bold, c.bold) << c.weight << " " << c.name;
  }
}

TEST(FontFacts, ItalicSerifMonoAndNames) {
  const FontFacts oblique = facts_of({400, 0, "Helvetica-Oblique", ""});
  EXPECT_TRUE(oblique.italic);
  EXPECT_FALSE(oblique.serif);
  EXPECT_FALSE(oblique.mono);

  const FontFacts flagged = facts_of({400, 2 | 1 | 0x40, "ABCDEF+Arial-BoldMT", "Arial"});
  EXPECT_EQ(flagged, (FontFacts{"ABCDEF+Arial-BoldMT", "Arial", true, true, true, true}));

  // Slanted faces that do not set the Italic flag.
  for (const char* name : {"NimbusRomNo9L-ReguItal", "CMTI10", "CMSL10", "MinionPro-It", "LMRoman10-Slanted"})
    EXPECT_TRUE(facts_of({-1, 4, name, ""}).italic) << name;
  EXPECT_FALSE(facts_of({-1, 4, "NimbusRomNo9L-Medi", ""}).italic);

  // A clear Serif flag is not the last word: the name (and an embedded program) may tell.
  EXPECT_TRUE(facts_of({400, 4, "ABCDEF+CMR10", ""}).serif);
  EXPECT_TRUE(facts_of({400, 32, "Times-Roman", ""}).serif);
  EXPECT_FALSE(facts_of({400, 32, "Helvetica", ""}).serif);

  // Names the library does not give in UTF-8 are empty, and then find no words.
  const FontFacts unreadable = facts_of({400, 0, "", "", true});
  EXPECT_EQ(unreadable, FontFacts{});
}

}  // namespace
}  // namespace pdf_engine
