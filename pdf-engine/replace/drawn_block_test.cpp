// The attempts for a block read from a picture on made pages: which installed fonts are tried,
// the note on page letters, what each strategy does with the page's invisible words, texts
// below the last line, and the sentences of a failed attempt.
#include "replace/drawn_block.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "fonts/font_names.hpp"
#include "replace/hidden_text.hpp"
#include "replace/page_letters_store.hpp"
#include "replace/paper_cover.hpp"
#include "replace/page_objects.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Align;
using app_core::Block;
using app_core::BlockLine;
using app_core::Rect;

const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

TEST(DrawnBlockFonts, TheMatchedFaceFirstThenTheClosestFontsEachFileOnce) {
  const FontIndex index = build_font_index(
      {{"Liberation Sans", kLiberationSans}, {"DejaVu Serif", kDejaVuSerif},
       {"Liberation Serif", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"}},
      {});
  Block block;
  block.font = {"Arial", "Arial", false, false, false, false, "#000000"};
  block.drawn = app_core::Drawn{"#ffffff", "", 1.0f, false, {}};
  const std::vector<InstalledFont> closest =
      find_installed_fonts(index, FontFacts{"Arial", "Arial", false, false, false, false});
  ASSERT_FALSE(closest.empty());
  ASSERT_EQ(closest.front().path, kLiberationSans) << "Arial's stand-in";

  struct Case {
    const char* face;
    const char* first;  // none: the closest fonts alone
    const char* first_key;
  };
  // A face that is not installed comes first through the font that stood in for it when the
  // picture was matched.
  const Case cases[] = {{"liberationsans", kLiberationSans, "liberationsans"},
                        {"dejavuserif", kDejaVuSerif, "dejavuserif"},
                        {"georgia", kDejaVuSerif, "dejavuserif"},
                        {"nosuchface", nullptr, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    block.drawn->face = c.face;
    const std::vector<InstalledFont> fonts = drawn_block_fonts(index, block);
    std::vector<InstalledFont> expected;
    if (c.first != nullptr) expected.push_back(*find_font_by_key(index, c.first_key));
    for (const InstalledFont& font : closest) {
      if (c.first == nullptr || font.path != c.first) expected.push_back(font);
    }
    EXPECT_EQ(fonts, expected);
  }
}

TEST(PageLettersNote, NamesTheMissingLettersOnceInCodePointOrder) {
  struct Case {
    std::u32string missing;
    const char* note;
  };
  const Case cases[] = {
      {U"", "Set in letters cut from this page."},
      {U"qq", "Set in letters cut from this page. It has no q, so that one is drawn in Arial."},
      {U"zbzb", "Set in letters cut from this page. It has no b, z, so those are drawn in Arial."},
      {U"\u00e9Qa", "Set in letters cut from this page. It has no Q, a, \u00e9, so those are drawn in Arial."},
  };
  for (const Case& c : cases) EXPECT_EQ(page_letters_note(c.missing, "Arial"), c.note);
}

// A Letter page whose words are invisible text over nothing, the way a recogniser lays its
// reading over a scan; one visible word shares the picked line.
class DrawnBlock : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string content =
        "BT /F1 10 Tf 3 Tr 100 700 Td (oldhidden) Tj ET\n"   // 0: hidden, in the line
        "BT /F1 10 Tf 0 Tr 160 700 Td (shownword) Tj ET\n"   // 1: visible, in the line
        "BT /F1 10 Tf 3 Tr 100 400 Td (farhidden) Tj ET\n";  // 2: hidden, elsewhere
    file = write_pdf(dir.path, "hidden.pdf", pdf_with_content(content));
    document = &open_test_document(state, "pdf_1", file, dir.path / "undo");
  }
  static Block line_block(bool from_page) {
    BlockLine line;
    line.rect = Rect{100, 697, 210, 708};
    line.baseline = 700;
    line.size = 10;
    line.text = "oldhidden shownword";
    Block block;
    block.lines = {line};
    block.rect = line.rect;
    block.font = {"Arial", "Arial", false, false, false, false, "#000000"};
    block.drawn = app_core::Drawn{"#ffffff", "liberationsans", 1.0f, from_page, {}};
    return block;
  }
  EngineResult<app_core::EditReply> run(Block block, std::vector<std::string> texts,
                                        ReplaceStrategy strategy = ReplaceStrategy::InPlace) {
    return set_drawn_block(state, AttemptRequest{"pdf_1", std::move(block), std::move(texts), Align::Left,
                                                 strategy, before});
  }
  // What pdftotext reads in the document as it is now, on one line.
  std::string text_layer() {
    const fs::path saved = dir.path / "saved.pdf";
    const std::vector<unsigned char> bytes = document_bytes(*document);
    std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return run_command("pdftotext -q -raw " + quoted(saved) + " -").output;
  }
  std::vector<PageRect> last_objects(int n) {
    std::vector<PageRect> out;
    auto page = load_document_page(pdfium(), document->pdf.handle(), 0);
    const int count = pdfium().FPDFPage_CountObjects(page->get());
    for (int i = std::max(0, count - n); i < count; ++i) {
      auto rect = page_object_rect(pdfium(), page->get(), i);
      out.push_back(rect ? *rect : PageRect{});
    }
    return out;
  }
  static bool has(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

  fs::path file;
  Document* document = nullptr;
  RegionPicture before;
};

TEST_F(DrawnBlock, InPlaceAndRecolouredTakeTheLinesHiddenWordsAwayCoveredKeepsThem) {
  struct Case {
    ReplaceStrategy strategy;
    bool old_hidden_kept;
  };
  for (const Case& c : {Case{ReplaceStrategy::InPlace, false}, Case{ReplaceStrategy::Recoloured, false},
                        Case{ReplaceStrategy::Over, true}}) {
    SCOPED_TRACE(std::string(strategy_name(c.strategy)));
    document = &open_test_document(state, "pdf_1", file, dir.path / "undo");
    auto reply = run(line_block(false), {"Fresh words  "}, c.strategy);
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(reply->note, std::nullopt) << "set in the matched face itself";
    EXPECT_EQ(reply->doc.edits, 1u);
    EXPECT_EQ(reply->doc.pages.at(0).version, 1u);
    const std::string text = text_layer();
    EXPECT_TRUE(has(text, "Fresh words")) << text;
    EXPECT_EQ(has(text, "oldhidden"), c.old_hidden_kept) << text;
    EXPECT_TRUE(has(text, "shownword")) << "visible words are covered, never removed: " << text;
    EXPECT_TRUE(has(text, "farhidden")) << "outside the line: " << text;
    // The page ends with the cover and the new text on the old line's left edge and baseline.
    const std::vector<PageRect> added = last_objects(2);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_NEAR(added[0].left, line_box(line_block(false).lines[0]).left, 0.01);
    EXPECT_NEAR(added[1].left, 100, 1.0);
    EXPECT_LT(added[1].bottom, 700);
    EXPECT_GT(added[1].top, 706);
    auto page = load_document_page(pdfium(), document->pdf.handle(), 0);
    const std::vector<PageRect> whole{{0, 0, 612, 792}};
    EXPECT_EQ(find_hidden_text_in_boxes(pdfium(), page->get(), whole).size(), c.old_hidden_kept ? 2u : 1u);
  }
}

TEST_F(DrawnBlock, TextsBelowTheLastLineFollowTheSpacingAndSkipBlanks) {
  auto reply = run(line_block(false), {"first", "", "   ", "third"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  // A block of one line of size 10: one spacing of 12 points below it, blank texts moving nothing.
  const std::vector<PageRect> added = last_objects(2);
  ASSERT_EQ(added.size(), 2u);
  EXPECT_NEAR(added[0].bottom, 700, 0.5) << "no letter reaches below the baseline";
  EXPECT_NEAR(added[1].bottom, 688, 0.5);
  EXPECT_NEAR(added[1].left, 100, 1.0);
  const std::string text = text_layer();
  EXPECT_TRUE(has(text, "first\nthird")) << text;
}

TEST_F(DrawnBlock, PageLettersThePageLacksAreNamedAndTheLineKeepsASearchableLayer) {
  auto reply = run(line_block(true), {"abba"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  // Named as the font button names the installed font that draws them: Arial's stand-in.
  EXPECT_EQ(reply->note, "Set in letters cut from this page. It has no a, b, so those are drawn in Liberation Sans.");
  // Cut from the one visible word, which has neither letter.
  ASSERT_TRUE(document->page_letters.contains(0));
  for (const PageLetter& letter : document->page_letters.at(0)->letters) {
    EXPECT_NE(letter.character, U'a');
    EXPECT_NE(letter.character, U'b');
  }
  EXPECT_TRUE(has(text_layer(), "abba"));
  {
    // A picture of the line, then its invisible text.
    auto page = load_document_page(pdfium(), document->pdf.handle(), 0);
    const int count = pdfium().FPDFPage_CountObjects(page->get());
    EXPECT_EQ(pdfium().FPDFPageObj_GetType(pdfium().FPDFPage_GetObject(page->get(), count - 2)), FPDF_PAGEOBJ_IMAGE);
    EXPECT_EQ(pdfium().FPDFTextObj_GetTextRenderMode(pdfium().FPDFPage_GetObject(page->get(), count - 1)),
              FPDF_TEXTRENDERMODE_INVISIBLE);
  }

  // Replaced again, the line's invisible copy of the first replacement goes with it.
  Block again = line_block(true);
  again.version = 1;
  auto second = run(again, {"baab"});
  ASSERT_TRUE(second) << error_text(second.error());
  const std::string text = text_layer();
  EXPECT_TRUE(has(text, "baab")) << text;
  EXPECT_FALSE(has(text, "abba")) << text;
}

TEST_F(DrawnBlock, FailuresSayWhyAndPageLettersCutBeforeTheFontTestStay) {
  Block empty = line_block(false);
  empty.lines.clear();
  auto no_lines = run(empty, {"x"});
  ASSERT_FALSE(no_lines);
  EXPECT_EQ(error_text(no_lines.error()), kPickedTextEmptySentence);

  Block stale = line_block(false);
  stale.version = 3;
  auto changed = run(stale, {"x"});
  ASSERT_FALSE(changed);
  EXPECT_EQ(error_text(changed.error()), kStalePageSentence);

  // Guards of the caller's faults: text of the page, and an engine without its library.
  Block page_text = line_block(false);
  page_text.drawn.reset();
  auto not_drawn = run(page_text, {"x"});
  ASSERT_FALSE(not_drawn);
  EXPECT_EQ(error_text(not_drawn.error()), kNotDrawnBlockSentence);
  const PdfiumCalls* library = state.library;
  state.library = nullptr;
  auto stopped = run(line_block(false), {"x"});
  state.library = library;
  ASSERT_FALSE(stopped);
  EXPECT_EQ(error_text(stopped.error()), kEngineNotRunningSentence);

  // No installed font at all: nothing to lay page letters out with, but the letters are kept.
  state.font_index = FontIndex{};
  auto no_font = run(line_block(true), {"x"});
  ASSERT_FALSE(no_font);
  EXPECT_EQ(error_text(no_font.error()), kNoLayoutFontSentence);
  EXPECT_TRUE(document->page_letters.contains(0));
  // Real text without any installed font is the line routine's sentence.
  auto no_real = run(line_block(false), {"x"});
  ASSERT_FALSE(no_real);
  EXPECT_EQ(error_text(no_real.error()), "No font on this computer writes that text.");
}

}  // namespace
}  // namespace pdf_engine::testing
