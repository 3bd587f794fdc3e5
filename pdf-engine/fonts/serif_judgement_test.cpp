#include "fonts/serif_judgement.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fonts/installed_font_files.hpp"

namespace pdf_engine {
namespace {

const char* look_name(SerifLook look) {
  switch (look) {
    case SerifLook::Serif: return "serif";
    case SerifLook::Sans: return "sans";
    case SerifLook::Unknown: return "unknown";
  }
  return "?";
}

using namespace pdf_engine::testing;  // the font folders and file_bytes

TEST(SerifJudgement, NamesOfSerifSansAndTypewriterFaces) {
  struct Case {
    const char* name;
    SerifLook look;
  };
  const Case cases[] = {
      // TeX: Computer Modern, Latin Modern, cm-super, and pdfTeX's Times.
      {"ABCDEF+CMR10", SerifLook::Serif},
      {"CMBX12", SerifLook::Serif},
      {"CMTI10", SerifLook::Serif},
      {"CMMI10", SerifLook::Serif},
      {"XXLAWB+CMSSBX10", SerifLook::Sans},
      {"CMSS10", SerifLook::Sans},
      {"CMTT10", SerifLook::Sans},
      {"LMRoman10-Regular", SerifLook::Serif},
      {"LMSans10-Bold", SerifLook::Sans},
      {"LMMono10-Regular", SerifLook::Sans},
      {"FJKNGJ+SFRM1095", SerifLook::Serif},
      {"MPXDGY+SFSX2074", SerifLook::Sans},
      {"NimbusRomNo9L-Regu", SerifLook::Serif},
      {"NimbusRoman-Regular", SerifLook::Serif},
      {"NimbusSans-Regular", SerifLook::Sans},
      // Base fonts and the families producers embed.
      {"Times-Roman", SerifLook::Serif},
      {"TimesNewRomanPS-ItalicMT", SerifLook::Serif},
      {"Times New Roman", SerifLook::Serif},
      {"CAAAAA+LiberationSerif", SerifLook::Serif},
      {"DejaVuSerif-Bold", SerifLook::Serif},
      {"Georgia", SerifLook::Serif},
      {"C059-Roman", SerifLook::Serif},
      {"Helvetica", SerifLook::Sans},
      {"ArialMT", SerifLook::Sans},
      {"DejaVuSans", SerifLook::Sans},
      {"MicrosoftSansSerif", SerifLook::Sans},
      {"Courier", SerifLook::Sans},
      {"URWGothic-Book", SerifLook::Sans},
      // Names that say nothing.
      {"ABCDEF+F1", SerifLook::Unknown},
      {"Foo-Bold", SerifLook::Unknown},
      {"", SerifLook::Unknown},
  };
  for (const Case& c : cases) EXPECT_STREQ(look_name(serif_from_name(c.name)), look_name(c.look)) << c.name;
}

// The programs' own classification (OS/2 family class, PANOSE) where they carry one; Type 1
// programs, as TeX and Ghostscript embed them, carry none.
TEST(SerifJudgement, ProgramTablesClassifyTheirFaces) {
  struct Case {
    std::filesystem::path file;
    SerifLook look;
  };
  const Case cases[] = {
      {kLiberation / "LiberationSerif-Regular.ttf", SerifLook::Serif},
      {kLiberation / "LiberationSans-Regular.ttf", SerifLook::Sans},
      {kDejaVu / "DejaVuSerif.ttf", SerifLook::Serif},
      {kDejaVu / "DejaVuSans.ttf", SerifLook::Sans},
      {kUrwType1 / "C059-Roman.t1", SerifLook::Unknown},
      {kUrwType1 / "NimbusSans-Regular.t1", SerifLook::Unknown},
  };
  for (const Case& c : cases) {
    const auto bytes = file_bytes(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_STREQ(look_name(serif_from_program_tables(bytes)), look_name(c.look)) << c.file;
  }
  EXPECT_EQ(serif_from_program_tables({}), SerifLook::Unknown);
}

// Without tables and without a telling name, the letters' feet decide: Type 1, OpenType (CFF)
// and TrueType programs alike.
TEST(SerifJudgement, StemFeetTellSerifFacesFromSansOnes) {
  struct Case {
    std::filesystem::path file;
    SerifLook look;
  };
  const Case cases[] = {
      {kUrwType1 / "C059-Roman.t1", SerifLook::Serif},
      {kUrwType1 / "NimbusRoman-Regular.t1", SerifLook::Serif},
      {kUrwType1 / "NimbusRoman-Bold.t1", SerifLook::Serif},
      {kUrwType1 / "P052-Italic.t1", SerifLook::Serif},
      {kUrwType1 / "NimbusSans-Regular.t1", SerifLook::Sans},
      {kUrwType1 / "NimbusSans-Bold.t1", SerifLook::Sans},
      {kUrwType1 / "URWGothic-Book.t1", SerifLook::Sans},
      {kUrwOpenType / "NimbusRoman-Regular.otf", SerifLook::Serif},
      {kLiberation / "LiberationSerif-Regular.ttf", SerifLook::Serif},
      {kDejaVu / "DejaVuSerif.ttf", SerifLook::Serif},
      {kLiberation / "LiberationSans-Regular.ttf", SerifLook::Sans},
      {kDejaVu / "DejaVuSans.ttf", SerifLook::Sans},
      {kCrosextra / "Carlito-Regular.ttf", SerifLook::Sans},
  };
  for (const Case& c : cases) {
    const auto bytes = file_bytes(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    EXPECT_STREQ(look_name(serif_from_glyph_shapes(bytes)), look_name(c.look)) << c.file;
  }
  const std::vector<std::uint8_t> not_a_font(100, 7);
  EXPECT_EQ(serif_from_glyph_shapes(not_a_font), SerifLook::Unknown);
}

// The order: tables, then the name, then the shapes; a font that is not embedded has the name.
TEST(SerifJudgement, TablesThenNameThenShapes) {
  const auto serif_type1 = file_bytes(kUrwType1 / "C059-Roman.t1");
  const auto sans_truetype = file_bytes(kLiberation / "LiberationSans-Regular.ttf");
  EXPECT_TRUE(looks_serif("Times-Roman", {}));
  EXPECT_FALSE(looks_serif("Helvetica", {}));
  EXPECT_FALSE(looks_serif("ABCDEF+F1", {}));
  EXPECT_TRUE(looks_serif("ABCDEF+F1", serif_type1));        // the shapes
  EXPECT_FALSE(looks_serif("ABCDEF+Times", sans_truetype));  // the tables before the name
  EXPECT_FALSE(looks_serif("ABCDEF+Helvetica", serif_type1));  // the name before the shapes
}

}  // namespace
}  // namespace pdf_engine
