// The check of where an attempt's text lands, on hand-made pages: the page before and after the
// attempt are rendered and read by the library, and the verdict names what a reader would see.
#include "replace/new_text_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

// Helvetica 12 at baseline 700: "Harbour" at 72 and "office" at 130, the next line at 685.
const std::string kLine = "BT /F1 12 Tf 72 700 Td (Harbour) Tj ET BT /F1 12 Tf 130 700 Td (office) Tj ET ";
const std::string kNextLine = "BT /F1 12 Tf 72 685 Td (next line) Tj ET ";
const std::string kFollowing = "BT /F1 12 Tf 500 700 Td (twelve) Tj ET ";
// Text of other blocks on the same baseline: a table cell after the line, a word before it.
const std::string kCell = "BT /F1 12 Tf 168 700 Td (Cell) Tj ET ";
const std::string kBefore = "BT /F1 12 Tf 40 700 Td (Pre) Tj ET ";
// A black box behind the line that ends inside the longer line "Harbour main office" (at its
// "c"), and one that reaches past it.
const std::string kDarkBox = "0 g 60 690 110 25 re f ";
const std::string kWideDarkBox = "0 g 60 690 160 25 re f ";
// A value beside the line's end, set 6.7 points lower (as a form field's text may stand), and
// one a whole line lower.
const std::string kLowValue = "BT /F1 12 Tf 168 693.3 Td (3.00) Tj ET ";
const std::string kValueBelow = "BT /F1 12 Tf 168 686 Td (3.00) Tj ET ";
// A word the line's first word ran on from: "Pre" ends where "Harbour" starts.
const std::string kRunOn = "BT /F1 12 Tf 53.33 700 Td (Pre) Tj ET ";
// A word the line's last word ("office" set to end at 164) runs on into.
const std::string kRunOnAfter = "BT /F1 12 Tf 164 700 Td (s) Tj ET ";
// After the line, a glyph that draws nothing (F3's s, with an advance).
const std::string kBlankAfter = "BT /F3 12 Tf 170 700 Td (s) Tj ET ";

// The line "Harbour office" at baseline 700, or at 788, where its letters' boxes reach past the
// page's top.
app_core::Block harbour_block(float baseline = 700) {
  app_core::BlockLine line;
  line.text = "Harbour office";
  line.rect = app_core::Rect{72, baseline - 2.6f, 164, baseline + 8.6f};
  line.baseline = baseline;
  line.size = 12;
  app_core::Block block;
  block.lines = {line};
  block.rect = line.rect;
  return block;
}

class NewTextCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  TextLanding judge(const std::string& before, const std::string& after, const std::vector<std::string>& texts,
                    float baseline = 700) {
    state.documents.clear();
    // Times in its standard encoding as /F2, where \257 is the fl ligature; as /F3 a Type 3 font
    // whose r and s draw nothing, the r without an advance, the s with one; as /F4 Helvetica whose
    // m is given no width; as /F5 a Type 3 font whose glyph at code 16 is named by its code, as
    // old TeX drivers named an opening quote (read as U+0010); as /F6 a Type 3 font whose W has
    // an advance of an em and ink only in its middle fifth.
    const std::string fonts =
        "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
        "/F4 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 109 /LastChar 109 /Widths [0] >> "
        "/F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/FirstChar 114 /LastChar 115 /Widths [0 500] /Encoding << /Type /Encoding /Differences [114 /r /s] >> "
        "/CharProcs << /r 6 0 R /s 7 0 R >> /Resources << >> >> "
        "/F5 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/FirstChar 16 /LastChar 16 /Widths [500] /Encoding << /Type /Encoding /Differences [16 /a16] >> "
        "/CharProcs << /a16 8 0 R >> /Resources << >> >> "
        "/F6 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/FirstChar 87 /LastChar 87 /Widths [1000] /Encoding << /Type /Encoding /Differences [87 /W] >> "
        "/CharProcs << /W 9 0 R >> /Resources << >> >>";
    const std::vector<std::string> procedures = {"<< /Length 6 >>\nstream\n0 0 d0\nendstream",
                                                 "<< /Length 8 >>\nstream\n500 0 d0\nendstream",
                                                 "<< /Length 29 >>\nstream\n500 0 d0 100 400 300 300 re f\nendstream",
                                                 "<< /Length 28 >>\nstream\n1000 0 d0 400 0 200 700 re f\nendstream"};
    testing::open_test_document(
        state, "before",
        testing::write_pdf(temp.path(), "before.pdf", testing::pdf_with_content(before, "", fonts, procedures)),
        temp.path());
    testing::open_test_document(
        state, "after",
        testing::write_pdf(temp.path(), "after.pdf", testing::pdf_with_content(after, "", fonts, procedures)),
        temp.path());
    const app_core::Block block = harbour_block(baseline);
    const EditBand band = edit_band_for(block, texts.size());
    auto picture_before = with_document_page(state, "before", 0);
    auto picture_after = with_document_page(state, "after", 0);
    auto glyphs_before = document_page_glyphs(state, "before", 0, band);
    auto glyphs_after = document_page_glyphs(state, "after", 0, band);
    EXPECT_TRUE(picture_before && picture_after && glyphs_before && glyphs_after);
    if (!(picture_before && picture_after && glyphs_before && glyphs_after)) return TextLanding::Sound;
    return judge_text_landing(TextLandingInputs{block, texts, false, *picture_before, *picture_after,
                                                *glyphs_before, *glyphs_after});
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(NewTextCheck, NamesWhatAReaderWouldSeeInsideTheBand) {
  const std::vector<std::string> inserted = {"Harbour main office"};
  struct Case {
    const char* name;
    std::string before, after;
    std::vector<std::string> texts;
    TextLanding verdict;
  } cases[] = {
      {"a word inserted and the next word moved along", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour main) Tj ET BT /F1 12 Tf 160 700 Td (office) Tj ET " + kNextLine, inserted,
       TextLanding::Sound},
      {"a word inserted over the next kept word", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour main) Tj ET BT /F1 12 Tf 130 700 Td (office) Tj ET " + kNextLine, inserted,
       TextLanding::PrintsOverText},
      {"a new letter kerned into a kept one, as A and V touch", "BT /F1 12 Tf 72 700 Td (A) Tj ET " + kNextLine,
       "BT /F1 12 Tf 72 700 Td (A) Tj ET BT /F1 12 Tf 79.04 700 Td (V) Tj ET " + kNextLine, {"AV"},
       TextLanding::Sound},
      {"a second typed line set over the page's next line", kLine + kNextLine,
       kLine + kNextLine + "BT /F1 12 Tf 72 685.6 Td (over it) Tj ET ", {"Harbour office", "over it"},
       TextLanding::PrintsOverText},
      {"the new words invisible", kLine, "BT 3 Tr /F1 12 Tf 72 700 Td (Harbour main office) Tj ET ", inserted,
       TextLanding::NotShownAsTyped},
      {"a ligature's two letters read in their order", kLine, "BT /F2 12 Tf 72 700 Td (Wa\\257es office) Tj ET ",
       {"Waﬂes office"}, TextLanding::Sound},
      {"the new words drawn, but reading otherwise", kLine, "BT /F1 12 Tf 72 700 Td (Harbour mian office) Tj ET ",
       inserted, TextLanding::NotShownAsTyped},
      {"a following run pushed past the page's edge", kLine + kFollowing,
       "BT /F1 12 Tf 72 700 Td (Harbour main office) Tj ET BT /F1 12 Tf 600 700 Td (twelve) Tj ET ", inserted,
       TextLanding::PushesTextOutOfSight},
      {"a following run pushed behind the clip it is drawn in",
       kLine + "q 0 0 560 792 re W n " + kFollowing + "Q ",
       "BT /F1 12 Tf 72 700 Td (Harbour main office) Tj ET q 0 0 560 792 re W n "
       "BT /F1 12 Tf 545 700 Td (twelve) Tj ET Q ",
       inserted, TextLanding::PushesTextOutOfSight},
      {"a letter written with a code its font draws nothing for, and no advance", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbou) Tj /F3 12 Tf (r) Tj /F1 12 Tf ( offices) Tj ET " + kNextLine, {"Harbour offices"},
       TextLanding::NotShownAsTyped},
      {"a letter written with a code its font draws nothing for, with an advance", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour) Tj /F3 12 Tf (s) Tj /F1 12 Tf ( office) Tj ET " + kNextLine,
       {"Harbours office"}, TextLanding::NotShownAsTyped},
      {"a letter drawn where the next one stands: its code has no width", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour ) Tj /F4 12 Tf (m) Tj /F1 12 Tf (ain office) Tj ET " + kNextLine, inserted,
       TextLanding::NotShownAsTyped},
      {"a typed blank lost between two words", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbourmain office) Tj ET " + kNextLine, inserted, TextLanding::NotShownAsTyped},
      {"two typed words that touch", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour) Tj ET BT /F1 12 Tf 114.5 700 Td (main office) Tj ET " + kNextLine, inserted,
       TextLanding::NotShownAsTyped},
      {"typed blanks set as moves between the words", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td [(Harbour) -278 (main) -278 (office)] TJ ET " + kNextLine, inserted,
       TextLanding::Sound},
      {"a quote read as a control character, drawn", kLine + kNextLine,
       "BT /F5 12 Tf 66 700 Td <10> Tj /F1 12 Tf (Harbour) Tj ET BT /F1 12 Tf 130 700 Td (office) Tj ET " + kNextLine,
       {"\x10Harbour office"}, TextLanding::Sound},
      {"a quote read as a control character, lost", kLine + kNextLine, kLine + kNextLine, {"\x10Harbour office"},
       TextLanding::NotShownAsTyped},
      {"a pushed word come to touch the next cell's text", kLine + kCell,
       "BT /F1 12 Tf 72 700 Td (Harbours) Tj ET BT /F1 12 Tf 139.32 700 Td (office) Tj ET " + kCell,
       {"Harbours office"}, TextLanding::NotShownAsTyped},
      {"a pushed word still apart from the next cell's text", kLine + kCell,
       "BT /F1 12 Tf 72 700 Td (Harbours) Tj ET BT /F1 12 Tf 134 700 Td (office) Tj ET " + kCell, {"Harbours office"},
       TextLanding::Sound},
      {"a line grown leftward onto the text before it", kBefore + kLine,
       kBefore + "BT /F1 12 Tf 58.7 700 Td (Wharbour office) Tj ET ", {"Wharbour office"}, TextLanding::NotShownAsTyped},
      {"typed text touching a word the line ran on from, as the line did", kRunOn + kLine,
       kRunOn + "BT /F1 12 Tf 72 700 Td (office Harbour) Tj ET ", {"office Harbour"}, TextLanding::Sound},
      {"typed text touching a word the line ran on into, as the line did",
       "BT /F1 12 Tf 72 700 Td (Harbour) Tj ET BT /F1 12 Tf 135.32 700 Td (office) Tj ET " + kRunOnAfter,
       "BT /F1 12 Tf 72 700 Td (office Harbour) Tj ET BT /F1 12 Tf 147.36 700 Td (s) Tj ET ", {"office Harbour"},
       TextLanding::Sound},
      {"a blank glyph after the line pushed along", kLine + kBlankAfter + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour main) Tj ET BT /F1 12 Tf 160 700 Td (office) Tj ET "
       "BT /F3 12 Tf 200 700 Td (s) Tj ET " + kNextLine,
       inserted, TextLanding::Sound},
      {"a word of the line moved along past the page's edge", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbours main) Tj ET BT /F1 12 Tf 590 700 Td (office) Tj ET " + kNextLine,
       {"Harbours main office"}, TextLanding::PushesTextOutOfSight},
      {"white words on a dark box, grown past the box's end onto the white paper", kDarkBox + "1 g " + kLine,
       kDarkBox + "1 g BT /F1 12 Tf 72 700 Td (Harbour main office) Tj ET ", inserted, TextLanding::NotShownAsTyped},
      {"white words on a dark box, grown but still on it", kWideDarkBox + "1 g " + kLine,
       kWideDarkBox + "1 g BT /F1 12 Tf 72 700 Td (Harbour main office) Tj ET ", inserted, TextLanding::Sound},
      {"a pushed word come down onto a value set lower beside the line", kLine + kLowValue,
       "BT /F1 12 Tf 72 700 Td (Harbours) Tj ET BT /F1 12 Tf 165 700 Td (office) Tj ET " + kLowValue,
       {"Harbours office"}, TextLanding::PrintsOverText},
      {"a pushed word above a value a line lower", kLine + kValueBelow,
       "BT /F1 12 Tf 72 700 Td (Harbours) Tj ET BT /F1 12 Tf 165 700 Td (office) Tj ET " + kValueBelow,
       {"Harbours office"}, TextLanding::Sound},
      // Harbour and its blank end at 118.68; the W's advance at 130.68, its ink at 127.08.
      {"a new letter whose advance reaches the next word, its ink apart", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour ) Tj /F6 12 Tf (W) Tj ET BT /F1 12 Tf 131.2 700 Td (office) Tj ET " + kNextLine,
       {"Harbour W office"}, TextLanding::NotShownAsTyped},
      // The same W set at 80 % of its width: its advance ends at 128.28, a reader still takes it as
      // 12 points tall.
      {"a new letter set narrower whose advance reaches within a tenth of the size of the next word",
       kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour ) Tj 80 Tz /F6 12 Tf (W) Tj 100 Tz ET BT /F1 12 Tf 129.43 700 Td (office) Tj ET " +
           kNextLine,
       {"Harbour W office"}, TextLanding::NotShownAsTyped},
      {"a new letter whose advance stops short of the next word", kLine + kNextLine,
       "BT /F1 12 Tf 72 700 Td (Harbour ) Tj /F6 12 Tf (W) Tj ET BT /F1 12 Tf 132.5 700 Td (office) Tj ET " + kNextLine,
       {"Harbour W office"}, TextLanding::Sound},
      {"the old words covered and the new ones set over them", kLine + kNextLine,
       kLine + kNextLine + "1 1 1 rg 71 696 100 14 re f 0 g BT /F1 12 Tf 72 700 Td (Harbour main office) Tj ET ", inserted,
       TextLanding::Sound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(judge(c.before, c.after, c.texts), c.verdict);
  }
}

// A line at the page's top, whose letters' boxes reach past it: a word of the line carried past
// the page's side is pushed out of sight all the same, and words that stay on the page are sound.
TEST_F(NewTextCheck, ALineWhoseBoxesCrossThePagesTopIsJudgedAlongIt) {
  const std::string line = "BT /F1 12 Tf 72 788 Td (Harbour) Tj ET BT /F1 12 Tf 130 788 Td (office) Tj ET ";
  EXPECT_EQ(judge(line, "BT /F1 12 Tf 72 788 Td (Harbours main) Tj ET BT /F1 12 Tf 590 788 Td (office) Tj ET ",
                  {"Harbours main office"}, 788),
            TextLanding::PushesTextOutOfSight);
  EXPECT_EQ(judge(line, "BT /F1 12 Tf 72 788 Td (office Harbour) Tj ET ", {"office Harbour"}, 788), TextLanding::Sound);
}

}  // namespace
}  // namespace pdf_engine
