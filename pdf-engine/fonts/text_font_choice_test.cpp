/*
 * Checks by table how a requested family name becomes a standard PDF font name or the facts for an
 * installed font, and how written text is compared with text read back. The expected values fix
 * the matching rules: a family is recognised after trimming and in any letter case, while a name
 * that merely resembles one is refused.
 */
#include "fonts/text_font_choice.hpp"

#include <gtest/gtest.h>

namespace pdf_engine {
namespace {

TEST(TextFontChoice, StandardFontsOfTheThreeFamiliesOnly) {
  struct Case {
    std::string family;
    bool bold, italic;
    std::optional<std::string> font;
  };
  // The second row ends in a no-break space, so trimming by ASCII blanks alone would fail it.
  // Longer names such as Helvetica Neue must give nullopt, which rules out matching by prefix.
  const Case cases[] = {
      {"Times", false, false, "Times-Roman"},
      {" COURIER\u00A0", true, true, "Courier-BoldOblique"},
      {"helvetica", false, true, "Helvetica-Oblique"},
      {"Helvetica", true, false, "Helvetica-Bold"},
      {"Times", true, true, "Times-BoldItalic"},
      {"Helvetica Neue", false, false, std::nullopt},
      {"Times New Roman", false, false, std::nullopt},
      {"Arial", false, false, std::nullopt},
      {"", false, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(standard_font_name(c.family, c.bold, c.italic), c.font) << c.family;
}

TEST(TextFontChoice, InstalledRequests) {
  // With the last argument true, Helvetica, Times and Courier are swapped for Arial, Times New
  // Roman and Courier New.
  EXPECT_EQ(installed_font_request(" Helvetica ", true, false, true), (FontFacts{"Arial", "Arial", true, false, false, false}));
  EXPECT_EQ(installed_font_request("times", false, true, true),
            (FontFacts{"Times New Roman", "Times New Roman", false, true, true, false}));
  EXPECT_EQ(installed_font_request("Courier", false, false, true),
            (FontFacts{"Courier New", "Courier New", false, false, false, true}));
  // With the last argument false the trimmed name is kept, and a blank one gives empty names, not
  // a failure.
  EXPECT_EQ(installed_font_request("  Calibri ", true, true, false), (FontFacts{"Calibri", "Calibri", true, true, false, false}));
  EXPECT_EQ(installed_font_request(" ", false, false, false), (FontFacts{"", "", false, false, false, false}));
}

TEST(TextFontChoice, ReadBackComparisonIgnoresOnlyWhiteSpace) {
  struct Case {
    std::string written, read;
    bool same;
  };
  const Case cases[] = {
      {"  Two words  ", "Two words", true},
      {"Two words", "Two\u00A0words", true},        // a no-break space read back
      {"Two words", "Two   words", true},           // an extra blank between words
      {"Two words", "Twowords", true},
      {"Two words", "two words", false},            // letter case counts
      {"caf\u00E9", "cafe\u0301", false},           // composed and decomposed differ
      {"Za\u017C\u00F3\u0142\u0107", "Za\u00F3\u0107", false},  // letters the font dropped
      {"\uFB01le", "file", false},                   // a ligature is not its letters
  };
  for (const Case& c : cases) EXPECT_EQ(same_text_ignoring_space(c.written, c.read), c.same) << c.written << " / " << c.read;
  EXPECT_EQ(strip_white_space(U"a\tb\u3000c\u0001"), U"abc\u0001");  // control characters stay
}

}  // namespace
}  // namespace pdf_engine
