/*
 * Tests the style judgement on two tables: font names alone, then real font files whose programs
 * and stems have to agree with the known style. The second table also runs the combined judgement
 * under a name without style words, so that only the program can supply the answer. It reads its
 * fonts from the folders named in the installed-font helper, and those files must be present.
 */
#include "fonts/weight_judgement.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fonts/installed_font_files.hpp"

namespace pdf_engine {
namespace {

// Turns an answer into text so that a failed comparison prints words in place of a raw enum value.
const char* answer_name(StyleAnswer answer) {
  switch (answer) {
    case StyleAnswer::Yes: return "yes";
    case StyleAnswer::No: return "no";
    case StyleAnswer::Unknown: return "unknown";
  }
  return "?";
}

using namespace pdf_engine::testing;  // the font folders and file_bytes

TEST(WeightJudgement, StyleWordsOfNames) {
  struct Case {
    const char* name;
    StyleAnswer bold, italic;
  };
  // No has no short name here because the name functions answer only Yes or Unknown.
  constexpr StyleAnswer Y = StyleAnswer::Yes, U = StyleAnswer::Unknown;
  // Several rows guard against false hits: Titillium starts with ti, Slate with sl and
  // ITCAvantGarde with it, yet none may count as italic. CMBXTI10 has to answer Yes twice from one
  // group of letters.
  const Case cases[] = {
      // pdfTeX's URW fonts and TeX's own short forms.
      {"MZBJZT+NimbusRomNo9L-Medi", Y, U},
      {"NimbusRomNo9L-MediItal", Y, Y},
      {"NimbusRomNo9L-Regu", U, U},
      {"NimbusRomNo9L-ReguItal", U, Y},
      {"SNCSTG+CMBX12", Y, U},
      {"CMBXTI10", Y, Y},
      {"CMR10", U, U},
      {"CMTI10", U, Y},
      {"CMSL10", U, Y},
      {"CMMI10", U, Y},
      {"CMTT10", U, U},
      {"CMSSBX10", Y, U},
      {"SFBX1200", Y, U},
      {"SFSX2074", Y, U},
      {"SFRM1095", U, U},
      // Producers' names.
      {"Arial-BoldMT", Y, U},
      {"Arial,BoldItalic", Y, Y},
      {"TimesNewRomanPS-ItalicMT", U, Y},
      {"Helvetica-Oblique", U, Y},
      {"MinionPro-SemiboldIt", Y, Y},
      {"GillSans-Bd", Y, U},
      {"Futura-BdIt", Y, Y},
      {"URWBookman-Demi", Y, U},
      {"Arial-Black", Y, U},
      {"Roboto-Medium", U, U},  // a weight of 500, not bold
      {"LMRoman10-Slanted", U, Y},
      {"Times-Roman", U, U},
      {"Titillium", U, U},
      {"Slate", U, U},
      {"ITCAvantGarde", U, U},
      {"ABCDEF+F1", U, U},
      {"", U, U},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(answer_name(bold_from_name_words(c.name)), answer_name(c.bold)) << c.name;
    EXPECT_STREQ(answer_name(italic_from_name_words(c.name)), answer_name(c.italic)) << c.name;
  }
}

// The programs' own words, and, where a program says nothing, its stems: each regular face
// against its bold one, in TrueType, OpenType CFF and Type 1.
TEST(WeightJudgement, ProgramsAndStemsOfRegularAndBoldFaces) {
  struct Case {
    std::filesystem::path file;
    bool bold, italic;
  };
  // Apart from the slanted faces, regular and bold files of one family stand together, so a shift
  // in the stem limit shows up as one of the pair failing.
  const Case cases[] = {
      {kDejaVu / "DejaVuSans.ttf", false, false},
      {kDejaVu / "DejaVuSans-Bold.ttf", true, false},
      {kDejaVu / "DejaVuSerif.ttf", false, false},
      {kDejaVu / "DejaVuSerif-Bold.ttf", true, false},
      {kDejaVu / "DejaVuSansCondensed-Oblique.ttf", false, true},
      {kLiberation / "LiberationSans-Regular.ttf", false, false},
      {kLiberation / "LiberationSans-Bold.ttf", true, false},
      {kLiberation / "LiberationSerif-Regular.ttf", false, false},
      {kLiberation / "LiberationSerif-BoldItalic.ttf", true, true},
      {kUrwOpenType / "NimbusRoman-Regular.otf", false, false},
      {kUrwOpenType / "NimbusRoman-Bold.otf", true, false},
      {kUrwOpenType / "P052-Roman.otf", false, false},
      {kUrwOpenType / "P052-Bold.otf", true, false},
      {kUrwType1 / "NimbusRoman-Regular.t1", false, false},
      {kUrwType1 / "NimbusRoman-Bold.t1", true, false},
      {kUrwType1 / "NimbusRoman-Italic.t1", false, true},
      {kUrwType1 / "NimbusSans-Regular.t1", false, false},
      {kUrwType1 / "NimbusSans-Bold.t1", true, false},
      {kUrwType1 / "C059-Roman.t1", false, false},
      {kUrwType1 / "C059-Bold.t1", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::vector<std::uint8_t> program = file_bytes(c.file);
    // An unread file would make every source answer Unknown and look like a wrong judgement. The
    // assertion stops the whole test at the first such file, so later rows are not run.
    ASSERT_FALSE(program.empty()) << "missing font";
    // A regular face must give a definite No from both the tables and the stems; Unknown is a
    // failure here.
    const StyleAnswer said = c.bold ? StyleAnswer::Yes : StyleAnswer::No;
    EXPECT_STREQ(answer_name(bold_from_program(program)), answer_name(said));
    EXPECT_STREQ(answer_name(bold_from_stems(program)), answer_name(said));
    // Only Yes is compared, since italic_from_program answers Unknown for an upright face.
    EXPECT_EQ(italic_from_program(program) == StyleAnswer::Yes, c.italic);
    // The whole judgement with a name that says nothing.
    EXPECT_EQ(looks_bold("ABCDEF+F1", program), c.bold);
    // Once the tag is cut, "F1" is left: one letter before the digit, too few for a TeX name, and
    // no style word.
    EXPECT_EQ(looks_italic("ABCDEF+F1", program), c.italic);
  }
  // Without bytes there is no face to ask, so both functions must answer Unknown and not No.
  EXPECT_STREQ(answer_name(bold_from_program({})), "unknown");
  EXPECT_STREQ(answer_name(bold_from_stems({})), "unknown");
}

}  // namespace
}  // namespace pdf_engine
