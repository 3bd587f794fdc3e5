/*
 * Checks replacing text on a real page: a small PDF is written and opened, text on it is picked by
 * point or rectangle, the picked block goes through replace, and the result is read back as text
 * runs, rendered pixels or the saved file. A test has to open before it picks and pick before it
 * replaces, and an accepted edit makes earlier blocks stale, so a second edit needs a new pick.
 * The choice of which runs of a line may stay is checked on its own without a PDF, and the
 * recolouring attempt is called directly.
 */
#include "replace/rewrite_in_place.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/document_page.hpp"
#include "editor/save_document.hpp"
#include "replace/edit_band.hpp"
#include "replace/kept_runs.hpp"
#include "replace/page_objects.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

using app_core::Align;
using app_core::Block;
using app_core::PointArea;
using app_core::RectArea;

// Helvetica (F1) and Helvetica-Bold (F2) text on a Letter page, with a grey rule and a blue box.
const std::string kPage =
    "0.5 g 72 300 468 1 re f 0 0 1 rg 400 600 40 40 re f 0 g\n"
    "BT /F1 12 Tf 72 700 Td (Invoice number 2024) Tj ET\n"
    // One object per word.
    "BT /F1 12 Tf 72 660 Td (Three) Tj ET BT /F1 12 Tf 107 660 Td (separate) Tj ET "
    "BT /F1 12 Tf 157 660 Td (words) Tj ET\n"
    // A bold label, then the line's text in the regular face.
    "BT /F2 12 Tf 72 620 Td (Note:) Tj ET BT /F1 12 Tf 110 620 Td (pay within thirty days) Tj ET "
    "BT /F1 12 Tf 250 620 Td (please) Tj ET\n"
    // A column of amounts, right-aligned at 540.
    "BT /F1 12 Tf 506.64 560 Td (1,250.00) Tj ET BT /F1 12 Tf 516.65 545 Td (980.00) Tj ET\n"
    // A centred title.
    "BT /F1 12 Tf 272.33 500 Td (Centred title) Tj ET\n"
    // A word, then two more on its baseline close after it, then one far away.
    "BT /F1 10 Tf 72 450 Td (Total) Tj ET BT /F1 10 Tf 105 450 Td (42) Tj ET "
    "BT /F1 10 Tf 125 450 Td (EUR) Tj ET BT /F1 10 Tf 400 450 Td (far) Tj ET\n"
    // Two lines of one paragraph.
    "BT /F1 12 Tf 72 400 Td (First line of two) Tj 0 -14 Td (second line of two) Tj ET\n";

// Defines F2 alone. The page content also uses F1, which has to come from the helper that builds
// the PDF.
const std::string kBold = "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";

// GoogleTest builds a new fixture for each test, so no open document, edit count or file carries
// over from one test to the next.
class RewriteInPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
    // library.
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    // Warnings logged before this test are dropped, because a test that expects an empty log would
    // otherwise fail on them.
    testing::take_logged_warnings();
  }
  // The id is the same at each call, so a test that opens twice has to clear the documents first.
  void open(const std::string& content = kPage) {
    std::string pdf = testing::pdf_with_content(content, "", kBold);
    file = testing::write_pdf(temp.path(), "page.pdf", pdf);
    testing::open_test_document(state, "pdf_1", file, temp.path());
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A failed pick
  // therefore gives an empty block and the test goes on, which is why callers check the line count
  // or use at(0). Coordinates are PDF points from the bottom left: (80, 703) falls on the text
  // that starts at x 72 on baseline 700.
  Block pick_point(float x, float y) {
    auto picked = pick(state, "pdf_1", 0, PointArea{x, y});
    EXPECT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    return picked && picked->block ? *picked->block : Block{};
  }
  // The arguments are in the order left, bottom, right, top, with top the larger y.
  Block pick_rect(float l, float b, float r, float t) {
    auto picked = pick(state, "pdf_1", 0, RectArea{app_core::Rect{l, b, r, t}});
    EXPECT_TRUE(picked && picked->block);
    return picked && picked->block ? *picked->block : Block{};
  }
  // Goes through the driver and names no strategy, so these tests judge the outcome of the whole
  // replacement. The texts belong to the block's lines by position.
  EngineResult<app_core::EditReply> run(const Block& block, std::vector<std::string> texts, Align align = Align::Left) {
    return replace(state, "pdf_1", block, std::move(texts), align);
  }
  // Loads the page anew at each call, so the runs show the document as it stands after the latest
  // edit.
  std::vector<TextRun> runs() {
    auto page = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    return collect_text_runs(pdfium(), page->get());
  }
  // Matches a run's whole text, not a part of it, and gives the first match or null.
  const TextRun* run_with_text(const std::string& text) {
    // Static so that the returned pointer outlives the call. The next call replaces the vector, so
    // copy the run or the number you need before looking up another.
    static std::vector<TextRun> kept;
    kept = runs();
    for (const auto& r : kept)
      if (r.text == text) return &r;
    return nullptr;
  }
  std::string saved_text() {
    const auto out = temp / "out.pdf";
    EXPECT_TRUE(save_document(state, "pdf_1", out));
    // qpdf ends with a status other than 0 for warnings as well as for errors, so 0 asks for a
    // file it has no complaint about.
    EXPECT_EQ(testing::run_command("qpdf --check " + testing::quoted(out) + " >/dev/null").status, 0);
    return testing::run_command("pdftotext -layout " + testing::quoted(out) + " -").output;
  }
  RegionPicture rendering() { return std::move(with_document_page(state, "pdf_1", 0)).value(); }

  EngineState state;
  testing::TempFolder temp;
  std::filesystem::path file;
};

TEST_F(RewriteInPlace, ALineChangesInItsOwnFontAndNothingElseOnThePageMoves) {
  open();
  const RegionPicture original = rendering();
  Block block = pick_point(80, 703);
  ASSERT_EQ(block.lines.size(), 1u);
  auto reply = run(block, {"Invoice number 2025"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_FALSE(reply->note);
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_EQ(testing::take_logged_warnings(), "");  // accepted in place at once
  const RegionPicture changed = rendering();
  // No pixel may differ outside the band around the edited line. The next check is needed too,
  // since an edit that did nothing would also give 0 here.
  EXPECT_EQ(count_changed_pixels(original, changed, edit_band_for(block, 1)), 0u);
  EXPECT_NE(changed.pixels, original.pixels);
  const std::string text = saved_text();
  EXPECT_NE(text.find("Invoice number 2025"), std::string::npos) << text;
  EXPECT_EQ(text.find("2024"), std::string::npos) << text;

  // And back again: the page is the original to the pixel.
  Block again = pick_point(80, 703);
  // Needs the new pick, since the first block went stale with the first edit.
  ASSERT_TRUE(run(again, {"Invoice number 2024"}));
  EXPECT_EQ(rendering().pixels, original.pixels);
  // Undo twice gives the original document back.
  ASSERT_TRUE(undo_last_step(state, "pdf_1"));
  // The text went from 2024 to 2025 and back, so one undo shows 2025 again and only the second
  // brings back 2024.
  ASSERT_TRUE(undo_last_step(state, "pdf_1"));
  EXPECT_EQ(rendering().pixels, original.pixels);
}

// Neither new text shares its first or last word with the old line, so no run can stay and the
// whole line has to be written.
TEST_F(RewriteInPlace, TheWholeLineGoesIntoOneLeadObjectAndTheOthersGo) {
  struct Case {
    const char* name;
    float left, bottom, right, top;
    std::string text;
    std::string lead_text;  // the text that ends up in one object
    std::vector<std::string> gone;
  } cases[] = {
      {"three objects of one font", 70, 658, 200, 670, "Two other terms", "Two other terms", {"Three", "separate", "words"}},
      {"a bold label before the line's own font", 70, 618, 300, 630, "pay at once", "pay at once",
       {"Note:", "pay within thirty days", "please"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round starts from an unedited page under the same id, so the document of the round
    // before goes first.
    state.documents.clear();
    open();
    Block block = pick_rect(c.left, c.bottom, c.right, c.top);
    ASSERT_EQ(block.lines.size(), 1u);
    auto reply = run(block, {c.text});
    ASSERT_TRUE(reply) << error_text(reply.error());
    const TextRun* lead = run_with_text(c.lead_text);
    ASSERT_NE(lead, nullptr);
    for (const auto& g : c.gone) EXPECT_EQ(run_with_text(g), nullptr) << g;
  }
}

// Only the runs whose words changed are rewritten: a bold label and the words after the change
// keep their own objects and style, and the words after it follow the new width.
TEST_F(RewriteInPlace, RunsThatStillReadTheSameStayAndTheRestOfTheLineFollows) {
  open();
  // A copy, not a pointer: the old position is compared after later lookups have replaced the
  // runs.
  const TextRun please = *run_with_text("please");
  Block block = pick_rect(70, 618, 300, 630);  // "Note:" in bold, then two regular runs
  ASSERT_EQ(block.lines.size(), 1u);
  ASSERT_EQ(block.lines[0].text, "Note: pay within thirty days please");
  const TextRun* old_middle = run_with_text("pay within thirty days");
  ASSERT_NE(old_middle, nullptr);
  const float old_middle_right = old_middle->box.right;
  ASSERT_TRUE(run(block, {"Note: pay within ten days please"}));

  const TextRun* note = run_with_text("Note:");
  ASSERT_NE(note, nullptr);
  EXPECT_NE(note->font_key.find("Helvetica-Bold"), std::string::npos) << note->font_key;
  // run_with_text reads the runs again each time: what it found before is gone, so keep values.
  const TextRun* middle = run_with_text("pay within ten days");
  ASSERT_NE(middle, nullptr);
  const float middle_right = middle->box.right;
  const TextRun* moved = run_with_text("please");
  ASSERT_NE(moved, nullptr);
  // The word after the change moves by as much as the right edge of the rewritten run, so the gap
  // between them stays the same.
  EXPECT_NEAR(moved->box.left - please.box.left, middle_right - old_middle_right, 0.02);
  // At 12 points "thirty" is about 26.0 wide in Helvetica and "ten" about 16.7, so the word should
  // move left by about 9.3. The bound of 8 shows that it really moved.
  EXPECT_LT(moved->box.left, please.box.left - 8);  // "ten" is narrower than "thirty"

  // The words between two kept runs taken out: the line is written whole.
  Block note_line = pick_rect(70, 618, 300, 630);
  ASSERT_TRUE(run(note_line, {"Note: please"}));
  // The lookup wants the whole text of a run, so null means the separate object is gone although
  // the word is still on the line.
  EXPECT_EQ(run_with_text("please"), nullptr);
  EXPECT_NE(run_with_text("Note: please"), nullptr);

  // Three objects of one word each: the first and last stay, the middle one takes the new word.
  const TextRun three = *run_with_text("Three"), words = *run_with_text("words");
  const float separate_right = run_with_text("separate")->box.right;
  Block three_words = pick_rect(70, 658, 200, 670);
  ASSERT_TRUE(run(three_words, {"Three other words"}));
  // Compared exactly, without a tolerance: a run before the change must not move at all.
  EXPECT_EQ(run_with_text("Three")->box, three.box);
  ASSERT_NE(run_with_text("other"), nullptr);
  const float words_left = run_with_text("words")->box.left;
  const float other_right = run_with_text("other")->box.right;
  EXPECT_NEAR(words_left - words.box.left, other_right - separate_right, 0.02);
}

TEST(KeptRuns, TheSameWordsWithTheSameSpacesAtEitherEndStay) {
  // Only the text of each run is filled in, so the expected results rest on the words and blanks,
  // not on boxes or fonts.
  auto runs_of = [](std::vector<std::string> texts) {
    std::vector<TextRun> runs;
    for (auto& t : texts) {
      TextRun run;
      run.text = t;
      runs.push_back(run);
    }
    return runs;
  };
  // start and end form a half-open range: the runs from start up to, but not including, end give
  // way to middle, and the rest stay. For "A Short Report" turned into "A Short Note", runs 0 and
  // 1 still read the same, so start is 2, end is 3 and middle is "Note".
  struct Case {
    const char* what;
    std::vector<std::string> runs;
    std::string old_text, text;
    std::size_t start, end;
    std::string middle;
  } cases[] = {
      {"a word in the middle", {"Note:", "pay within thirty days", "please"}, "Note: pay within thirty days please",
       "Note: pay within ten days please", 1, 2, "pay within ten days"},
      {"the first word", {"A", "Short", "Report"}, "A Short Report", "The Short Report", 0, 1, "The"},
      {"the last word", {"A", "Short", "Report"}, "A Short Report", "A Short Note", 2, 3, "Note"},
      {"nothing changed: the last run takes the text again", {"A", "Short"}, "A Short", "A Short", 1, 2, "Short"},
      {"a space taken out between runs", {"A", "Short"}, "A Short", "AShort", 0, 2, "AShort"},
      {"a space put in between runs of one word", {"Hel", "lo"}, "Hello", "Hel lo", 0, 2, "Hel lo"},
      {"a word put in between runs", {"A", "Report"}, "A Report", "A Short Report", 0, 1, "A Short"},
      {"leading blanks added", {"A", "Report"}, "A Report", "  A Report", 0, 1, "  A"},
      {"old text that is not the runs", {"A", "Report"}, "A  Rep", "A Note", 0, 2, "A Note"},
      {"everything new", {"Three", "separate", "words"}, "Three separate words", "Two other terms", 0, 3,
       "Two other terms"},
      // Chromium draws each blank as a glyph of its own.
      {"blank runs of their own", {"on", " ", "12", " ", "May"}, "on 12 May", "on 13 May", 2, 3, "13"},
  };
  // The range holds at least one run in each row, so there is an object to take the text. In "A
  // Report" turned into "A Short Report" both old words still match, yet the first run is given up
  // and takes "A Short". Where a blank between two runs comes or goes, both are rewritten, and
  // where the old text does not fit the runs, all of them are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const KeptRuns kept = kept_runs(runs_of(c.runs), c.old_text, c.text);
    EXPECT_EQ(kept.start, c.start);
    EXPECT_EQ(kept.end, c.end);
    EXPECT_EQ(kept.text, c.middle);
  }
}

TEST_F(RewriteInPlace, LeftKeepsTheLinesOldLeftEdgeEvenWhenTheLeadStartsLater) {
  open();
  Block block = pick_rect(70, 618, 300, 630);  // "Note:" in bold, then the regular text
  // The bold label starts at x 72 and the regular text at 110. A text left at the regular object's
  // own place would start 38 points too far right.
  const float old_left = block.lines.at(0).rect.left;
  ASSERT_TRUE(run(block, {"pay at once"}));
  const TextRun* lead = run_with_text("pay at once");
  ASSERT_NE(lead, nullptr);
  EXPECT_NEAR(lead->box.left, old_left, 0.01);
}

TEST_F(RewriteInPlace, RightKeepsTheColumnsEdgeAndCenterItsMiddle) {
  open();
  Block amount = pick_point(530, 562);
  // The edge to keep is that of the picked line itself. The new amount is longer, so it has to
  // grow to the left.
  const float right = amount.lines.at(0).rect.right;
  ASSERT_TRUE(run(amount, {"12,345,678.90"}, Align::Right));
  const TextRun* wide = run_with_text("12,345,678.90");
  ASSERT_NE(wide, nullptr);
  EXPECT_NEAR(wide->box.right, right, 0.01);

  Block title = pick_point(300, 503);
  // The longer title has to grow by the same amount on both sides for this middle to hold.
  const float middle = (title.lines.at(0).rect.left + title.lines.at(0).rect.right) / 2;
  ASSERT_TRUE(run(title, {"A much longer centred title"}, Align::Center));
  const TextRun* centred = run_with_text("A much longer centred title");
  ASSERT_NE(centred, nullptr);
  EXPECT_NEAR((centred->box.left + centred->box.right) / 2, middle, 0.01);
}

TEST_F(RewriteInPlace, LeftMovesTheWordsThatFollowCloselyAndNotTheFarOnes) {
  open();
  const float eur_before = run_with_text("EUR")->box.left;
  const float far_before = run_with_text("far")->box.left;
  const float number_before = run_with_text("42")->box.left;
  // The rectangle ends at x 100, before "42" at 105, so the words after "Total" are not part of
  // the block and move only because they follow it.
  Block block = pick_rect(70, 448, 100, 458);  // "Total" alone
  ASSERT_EQ(block.lines.at(0).objects.size(), 1u);
  const float old_right = block.lines.at(0).rect.right;
  ASSERT_TRUE(run(block, {"Grand total"}));
  // "Total" is about 22.2 points wide at size 10 and "Grand total" about 49.5, so the growth is
  // about 27.2. That takes "42" from 105 to about 132.2 and "EUR" from 125 to about 152.2.
  const float grown = run_with_text("Grand total")->box.right - old_right;
  EXPECT_GT(grown, 20);
  EXPECT_NEAR(run_with_text("42")->box.left, number_before + grown, 0.02);
  EXPECT_NEAR(run_with_text("EUR")->box.left, eur_before + grown, 0.02);
  // "EUR" ends near x 146, which leaves a gap of over 250 points before "far". It must not move at
  // all, so no tolerance like the one above is given.
  EXPECT_FLOAT_EQ(run_with_text("far")->box.left, far_before);
}

TEST_F(RewriteInPlace, BlankTextsRemoveTheirLinesAndFewerTextsEmptyTheRest) {
  open();
  // The second baseline is 14 points below the first, at 386, so the rectangle from 380 to 412
  // takes in both lines.
  Block paragraph = pick_rect(70, 380, 200, 412);
  ASSERT_EQ(paragraph.lines.size(), 2u);
  ASSERT_TRUE(run(paragraph, {"Only one line"}));
  EXPECT_NE(run_with_text("Only one line"), nullptr);
  EXPECT_EQ(run_with_text("second line of two"), nullptr);

  Block title = pick_point(300, 503);
  ASSERT_TRUE(run(title, {"   "}));
  EXPECT_EQ(run_with_text("Centred title"), nullptr);
  // Emptying the title must not touch a line that was not picked.
  EXPECT_NE(run_with_text("Invoice number 2024"), nullptr);
}

TEST_F(RewriteInPlace, LeadingBlanksStayAndTrailingOnesGo) {
  open();
  Block title = pick_point(300, 503);
  ASSERT_TRUE(run(title, {"  Title  "}));
  bool found = false;
  // The run may read back with or without the leading blanks. Trailing blanks would match neither
  // text.
  for (const auto& r : runs()) found = found || r.text == "  Title" || r.text == "Title";
  EXPECT_TRUE(found);
}

TEST_F(RewriteInPlace, AStalePickIsRefusedAndTheDocumentStaysAsItWas) {
  open();
  Block block = pick_point(80, 703);
  ASSERT_TRUE(run(block, {"Invoice number 2025"}));
  // A block describes the page as it was at the pick, so it is refused after an accepted edit even
  // though the line is still in the same place.
  auto stale = run(block, {"Invoice number 2026"});  // picked before the first change
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message, "The page changed since that text was picked. Select it again.");
  // Still 1: the refused edit is not counted, and the text of the first one stays.
  EXPECT_EQ(state.documents.at("pdf_1").edits, 1u);
  EXPECT_NE(run_with_text("Invoice number 2025"), nullptr);
}

// The s suffix keeps the full length of the text; a plain literal turned into a string would end
// at the NUL. The blank after the escape also matters, because digits right behind it would be
// read as part of the hexadecimal code.
TEST_F(RewriteInPlace, InvisibleControlCharactersAreTakenOutAndTooLongATextIsRefused) {
  using namespace std::string_literals;
  open();
  Block block = pick_point(80, 703);
  // A NUL and an escape pasted into the text: the visible letters replace the line.
  auto reply = run(block, {"Invoice\0 number\x1b 2025"s});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_NE(run_with_text("Invoice number 2025"), nullptr);

  // One line of 25 MB, or more lines than a page holds: refused, nothing changed.
  const std::string sentence =
      "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
  // Picked anew so that the refusals below come from the length and not from a stale block.
  Block again = pick_point(80, 703);
  // The first text is a single line of 26,214,400 characters, far over 72,000. The second has
  // short lines but one more than 6,000, so each limit is met on its own.
  for (std::vector<std::string> texts : {std::vector<std::string>{std::string(25u << 20, 'a')},
                                         std::vector<std::string>(6001, "x")}) {
    auto refused = run(again, std::move(texts));
    ASSERT_FALSE(refused);
    EXPECT_EQ(error_text(refused.error()), sentence);
  }
  EXPECT_EQ(state.documents.at("pdf_1").edits, 1u);
  EXPECT_NE(run_with_text("Invoice number 2025"), nullptr);
}

TEST_F(RewriteInPlace, ATextLongerThanThePageCanHoldIsRefused) {
  // The Letter page holds 3,960 characters on a line and 330 lines at 2 points: more lines, each
  // short enough for any page, were set and judged whole before (25 MB of them took gigabytes).
  open();
  const std::string sentence = "The text is longer than this page can hold: at most 3,960 characters on a line and 330 lines.";
  Block block = pick_point(80, 703);
  // Each case is one over a limit of this page, 330 lines or 3,960 characters, and well under the
  // limits for any page, so the refusal has to come from the page's own size. The block serves
  // both rounds because a refused edit does not make it stale.
  for (std::vector<std::string> texts : {std::vector<std::string>(331, "x"), std::vector<std::string>{std::string(3961, 'a')}}) {
    auto refused = run(block, std::move(texts));
    ASSERT_FALSE(refused);
    EXPECT_EQ(error_text(refused.error()), sentence);
  }
  EXPECT_EQ(state.documents.at("pdf_1").edits, 0u);
}

TEST_F(RewriteInPlace, RecolouredKeepsEveryColourAndItsSpace) {
  // The text is in CMYK and the box in grey, so nothing on the page uses RGB to begin with.
  open("0.1 0.6 0.2 0.05 k BT /F1 12 Tf 72 700 Td (Cyan words) Tj ET 0.3 g 72 650 100 20 re f\n");
  Block block = pick_point(80, 703);
  // Called directly because replace takes no strategy, and this test needs the recolouring attempt
  // itself. The rendering in the request is taken before the edit.
  auto reply = rewrite_line_in_place(
      state, AttemptRequest{"pdf_1", block, {"Other words"}, Align::Left, ReplaceStrategy::Recoloured, rendering()},
      installed_font_chooser(state));
  ASSERT_TRUE(reply) << error_text(reply.error());
  const auto out = temp / "out.pdf";
  ASSERT_TRUE(save_document(state, "pdf_1", out));
  const auto qdf = temp / "qdf.pdf";
  // Writes the streams uncompressed, so the colour operators can be searched for as plain text.
  testing::run_command("qpdf --qdf --object-streams=disable " + testing::quoted(out) + " " + testing::quoted(qdf));
  const std::string content = testing::run_command("cat " + testing::quoted(qdf)).output;
  EXPECT_NE(content.find("0.1 0.6 0.2 0.05 k"), std::string::npos) << content;
  EXPECT_NE(content.find("0.3 g"), std::string::npos) << content;
  // A colour turned into RGB on the way would be written with the rg operator, so none may appear.
  EXPECT_EQ(content.find(" rg"), std::string::npos) << content;
}

}  // namespace
}  // namespace pdf_engine
