// Runs, lines and picks on made pages through the real PDF library, and pdf_pick end to end.
#include "text/pick.hpp"

#include "core/app_core.hpp"
#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"
#include "testing/dispatch_fixture.hpp"
#include "text/text_runs.hpp"
#include "text/text_test_pdfs.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Align;
using app_core::PointArea;
using app_core::Rect;
using app_core::RectArea;

// Object order on this page: paths and the image count too. Tz, Ts, Tr and colours outlive ET,
// so the objects that set them keep them inside q .. Q.
const std::string kPage =
    "q 0 0 1 RG 10 10 m 100 10 l S Q\n"                                          // 0 path
    "q 50 0 0 50 400 600 cm /Im1 Do Q\n"                                         // 1 image
    "q 0 0 1 rg 20 20 30 30 re f Q\n"                                            // 2 path
    "BT /F1 12 Tf 72 700 Td [(Hello) -250 (world) -100 (!)] TJ ET\n"             // 3 TJ word gap
    "q BT /F1 12 Tf 50 Tz 72 680 Td (Squeezed) Tj ET Q\n"                          // 4 Tz 50
    "q BT /F1 12 Tf 3 Ts 72 660 Td (Raised) Tj ET Q\n"                            // 5 rise 3
    "BT /F1 12 Tf 0 1 -1 0 300 300 Tm (Turned) Tj ET\n"                          // 6 a 90 degree line
    "q BT 3 Tr /F1 12 Tf 402 620 Td (Hidden) Tj ET Q\n"                            // 7 invisible, over the image
    "q BT 1 0 0 rg /F2 12 Tf 72 640 Td (Red bold) Tj ET Q\n"                       // 8 coloured
    "BT /F1 1 Tf 12 0 0 12 72 600 Tm (Scaled) Tj ET\n"                           // 9 size from the matrix
    "BT /F1 10 Tf 72 500 Td (Total) Tj ( ) Tj (due) Tj ET\n"                     // 10 11 12
    "BT /F2 10 Tf 130 500 Td (now) Tj ET\n"                                      // 13
    "BT /F1 10 Tf 72 400 Td (First line of text) Tj 0 -14 Td (Second line here) Tj "
    "0 -14 Td (Third and last) Tj ET\n"                                          // 14 15 16
    "BT /F1 10 Tf 400 400 Td (1,250.00) Tj ET BT /F1 10 Tf 410 386 Td (980.50) Tj ET\n"  // 17 18
    "BT /F3 10 Tf 1 0 0 -1 72 300 Tm (Mirror) Tj ET\n";                          // 19

// Each test opens made bytes under the fixed id "pdf_1", then looks at the raw runs through runs()
// or at the finished block through picked().
class PageText : public EngineTest {
 protected:
  // A fatal assertion here leaves only this helper, not the test that called it. The name lets one
  // test write two different files.
  void open(const std::string& bytes, const std::string& name = "page.pdf") {
    write_bytes(dir.path / name, bytes);
    auto opened = open_document(state, "pdf_1", dir.path / name, std::nullopt);
    ASSERT_TRUE(opened) << error_text(opened.error());
  }
  // Loads the page anew at each call and returns the runs by value, so they stay usable after the
  // page is closed.
  std::vector<TextRun> runs(std::uint32_t page = 0) {
    auto loaded = load_document_page(*state.library, state.documents.at("pdf_1").pdf.handle(), page);
    EXPECT_TRUE(loaded);
    return collect_text_runs(*state.library, loaded->get());
  }
  // Passes no picture reader, so a place without text answers with NO_TEXT_THERE_REASON. An engine
  // error fails the test here and gives an empty reply, which a caller's check on the block then
  // catches.
  app_core::PickResult picked(app_core::Area area) {
    auto result = pick(state, "pdf_1", 0, area);
    EXPECT_TRUE(result) << (result ? "" : error_text(result.error()));
    return result ? *result : app_core::PickResult{};
  }
};

// Looks a run up by its page object index, not its position: turned and invisible text give no
// run, so object 8 stands at position 3. The pointer leads into the vector passed in, which must
// outlive it; an object without a run gives null.
const TextRun* run_of(const std::vector<TextRun>& runs, std::size_t object) {
  for (const auto& r : runs)
    if (r.object == object) return &r;
  return nullptr;
}

// Checks what collect_text_runs makes of each way the page sets position, size, colour and
// scaling.
TEST_F(PageText, RunsOfAMadePage) {
  open(base14_text_pdf(kPage));
  const auto all = runs();
  std::vector<std::size_t> objects;
  for (const auto& r : all) objects.push_back(r.object);
  // No run for the turned line (6) or the invisible text (7); indices count paths and the image.
  EXPECT_EQ(objects, (std::vector<std::size_t>{3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));

  const TextRun& hello = *run_of(all, 3);
  // TJ numbers are thousandths of the font size: at 12 points -250 opens 3 points, and -100 opens
  // 1.2.
  EXPECT_EQ(hello.text, "Hello world!");  // -250 is a word gap, -100 is not
  EXPECT_EQ(hello.font_key, "Helvetica 12.00 #000000");
  EXPECT_EQ(hello.origin_x, 72);
  EXPECT_EQ(hello.baseline, 700);
  EXPECT_FALSE(hello.mono);
  // The box holds the glyphs' ink: from the H's stem to the top of the l's, nothing below.
  EXPECT_NEAR(hello.box.left, 72 + 0.079f * 12, 0.3);
  EXPECT_NEAR(hello.box.bottom, 700, 0.3);
  EXPECT_NEAR(hello.box.top, 700 + 0.718f * 12, 0.3);

  // The Td puts the line at 660 and the text rise adds 3.
  EXPECT_EQ(run_of(all, 5)->baseline, 663);  // the rise moves the origin
  EXPECT_EQ(run_of(all, 8)->font_key, "Helvetica-Bold 12.00 #ff0000");
  // The font is set at size 1 and the matrix scales it by 12. The key is the same as for text set
  // at 12 directly, so the two count as one font.
  EXPECT_EQ(run_of(all, 9)->size, 12);
  EXPECT_EQ(run_of(all, 9)->font_key, "Helvetica 12.00 #000000");
  // The matrix flips the y axis, so 10 × -1 gives a negative size. The sign is kept in the font
  // key too, which sets mirrored text apart from upright text of the same font; code that needs a
  // length has to take the absolute value.
  EXPECT_EQ(run_of(all, 19)->size, -10);
  EXPECT_EQ(run_of(all, 19)->font_key, "Courier -10.00 #000000");
  EXPECT_TRUE(run_of(all, 19)->mono);  // by its name: base-14 fonts have no descriptor flags

  // Horizontal scaling narrows the box and shows in the matrix.
  const TextRun& squeezed = *run_of(all, 4);
  // The object handle used below belongs to this page, so the page has to stay loaded until the
  // matrix is read.
  auto page = load_document_page(*state.library, state.documents.at("pdf_1").pdf.handle(), 0);
  FS_MATRIX matrix{};
  ASSERT_TRUE(state.library->FPDFPageObj_GetMatrix(state.library->FPDFPage_GetObject(page->get(), 4), &matrix));
  EXPECT_EQ(matrix.a, 0.5f);
  EXPECT_EQ(matrix.d, 1.0f);
  // "Squeezed" advances 54.04 points at 12 points; half of that, less the side bearings.
  EXPECT_GT(squeezed.box.right - squeezed.box.left, 25.0f);
  // Half of 54.04 is 27.02, so the ink has to be narrower than the scaled advance; without the
  // scaling it would be about twice this wide.
  EXPECT_LT(squeezed.box.right - squeezed.box.left, 27.1f);
}

// The point lies 3 points above the baseline of a line made of three objects in one font. The word
// "now" shares that baseline but is set further right in bold, and must stay out of the phrase.
TEST_F(PageText, APointPicksThePhraseUnderIt) {
  open(base14_text_pdf(kPage));
  const auto result = picked(PointArea{100, 503});
  ASSERT_TRUE(result.block) << result.why.value_or("");
  EXPECT_FALSE(result.why);
  const auto& block = *result.block;
  ASSERT_EQ(block.lines.size(), 1u);
  EXPECT_EQ(block.lines[0].text, "Total due");
  EXPECT_EQ(block.lines[0].objects, (std::vector<std::size_t>{10, 11, 12}));
  EXPECT_EQ(block.lines[0].baseline, 500);
  EXPECT_EQ(block.lines[0].size, 10);
  // With a single line the block's box is that line's box.
  EXPECT_EQ(block.rect, block.lines[0].rect);
  EXPECT_EQ(block.align, Align::Left);
  EXPECT_EQ(block.font, (app_core::BlockFont{"Helvetica", "Helvetica", false, false, false, false, "#000000"}));
  EXPECT_EQ(block.page, 0u);
  // A page that has just been opened has version 0.
  EXPECT_EQ(block.version, 0u);
  EXPECT_FALSE(block.drawn);

  const auto bold = picked(PointArea{80, 643});
  ASSERT_TRUE(bold.block);
  EXPECT_EQ(bold.block->lines[0].text, "Red bold");
  // The bold face is split into the family "Helvetica" and the bold flag, while the full name is
  // kept beside them. The fill 1 0 0 comes back as #ff0000.
  EXPECT_EQ(bold.block->font, (app_core::BlockFont{"Helvetica-Bold", "Helvetica", true, false, false, false, "#ff0000"}));
}

// Covers grouping into lines, the box around them, the alignment and the order of a dragged box's
// edges.
TEST_F(PageText, ARectanglePicksLinesHighestFirst) {
  open(base14_text_pdf(kPage));
  // The baselines 400, 386 and 372 all lie between 365 and 405. The right edge at 200 keeps out
  // the amounts near x = 400, two of which share those baselines.
  const auto result = picked(RectArea{Rect{70, 365, 200, 405}});
  ASSERT_TRUE(result.block);
  const auto& lines = result.block->lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "First line of text");
  EXPECT_EQ(lines[1].text, "Second line here");
  EXPECT_EQ(lines[2].text, "Third and last");
  // Two steps of 14 down from 400.
  EXPECT_EQ(lines[2].baseline, 372);
  const Rect& rect = result.block->rect;
  // The lines differ in width, so the sides are taken over all three, while the top comes from the
  // highest line and the bottom from the lowest.
  EXPECT_EQ(rect.left, std::min({lines[0].rect.left, lines[1].rect.left, lines[2].rect.left}));
  EXPECT_EQ(rect.top, lines[0].rect.top);
  EXPECT_EQ(rect.bottom, lines[2].rect.bottom);
  EXPECT_EQ(rect.right, std::max({lines[0].rect.right, lines[1].rect.right, lines[2].rect.right}));
  EXPECT_EQ(result.block->align, Align::Left);

  const auto amounts = picked(RectArea{Rect{395, 380, 460, 410}});
  ASSERT_TRUE(amounts.block);
  ASSERT_EQ(amounts.block->lines.size(), 2u);
  EXPECT_EQ(amounts.block->lines[0].text, "1,250.00");
  // Both lines read as numbers, which is enough for the right edge to be kept when their text
  // changes.
  EXPECT_EQ(amounts.block->align, Align::Right);

  // A box dragged up or to the left arrives with its edges swapped: the same words.
  for (const Rect& swapped : {Rect{200, 365, 70, 405}, Rect{70, 405, 200, 365}, Rect{200, 405, 70, 365}}) {
    // The edges are sorted before the runs are looked up: 200, 405, 70, 365 becomes 70, 365, 200,
    // 405, so the block must match exactly, not nearly.
    const auto again = picked(RectArea{swapped});
    ASSERT_TRUE(again.block) << swapped.left << " " << swapped.bottom;
    EXPECT_EQ(again.block->lines, lines);
    EXPECT_EQ(again.block->rect, rect);
  }
}

// Finding no text is an ordinary reply with a reason, not an engine error; picked() would fail the
// test on an error.
TEST_F(PageText, NoUsableTextGivesTheReason) {
  open(base14_text_pdf(kPage));
  const app_core::Area areas[] = {
      PointArea{500, 100},                      // nothing there
      PointArea{405, 623},                      // invisible text over the image
      PointArea{297, 310},                      // the turned line
      RectArea{Rect{460, 500, 380, 480}},       // a box the wrong way round over nothing
  };
  for (const auto& area : areas) {
    const auto result = picked(area);
    EXPECT_FALSE(result.block);
    EXPECT_EQ(result.why, std::optional<std::string>(NO_TEXT_THERE_REASON));
  }
}

// The same words are picked with and without a crop box whose lower left corner is at (36, 36),
// and the two blocks are compared.
TEST_F(PageText, CropBoxOriginIsTakenOffAndPutBack) {
  open(base14_text_pdf(kPage), "plain.pdf");
  const auto plain = picked(RectArea{Rect{70, 365, 200, 405}});
  // The second file takes the same id, so the first document is dropped before it is opened. The
  // earlier reply is a value and stays usable.
  state.documents.clear();
  open(base14_text_pdf(kPage, "/CropBox [36 36 576 756]"), "cropped.pdf");
  // This is the first rectangle less 36 on each edge: 70 becomes 34, and 405 becomes 369.
  const auto cropped = picked(RectArea{Rect{34, 329, 164, 369}});
  ASSERT_TRUE(plain.block);
  ASSERT_TRUE(cropped.block);
  ASSERT_EQ(cropped.block->lines.size(), 3u);
  EXPECT_EQ(cropped.block->rect.left, plain.block->rect.left - 36);
  EXPECT_EQ(cropped.block->rect.bottom, plain.block->rect.bottom - 36);
  EXPECT_EQ(cropped.block->lines[1].baseline, 386 - 36);
  // Positions move with the crop box but sizes are lengths, so this one stays 10.
  EXPECT_EQ(cropped.block->lines[1].size, 10);
  EXPECT_EQ(cropped.block->lines[1].rect.right, plain.block->lines[1].rect.right - 36);

  const auto point = picked(PointArea{64, 467});  // (100, 503) on the page
  ASSERT_TRUE(point.block);
  EXPECT_EQ(point.block->lines[0].text, "Total due");
}

// The point would hit "Total due" on an upright page, and the rectangle spans the whole turned
// page. Both get the turned-page reason, because the rotation is checked before any text is read.
TEST_F(PageText, ATurnedPageIsNotRead) {
  open(base14_text_pdf(kPage, "/Rotate 90"));
  for (const app_core::Area& area : {app_core::Area{PointArea{100, 503}}, app_core::Area{RectArea{Rect{0, 0, 792, 612}}}}) {
    const auto result = picked(area);
    EXPECT_FALSE(result.block);
    EXPECT_EQ(result.why, std::optional<std::string>(TURNED_PAGE_REASON));
  }
}

// Calls pick directly, since picked() treats an error as a test failure.
TEST_F(PageText, ErrorsAreSentences) {
  open(base14_text_pdf(kPage));
  auto missing = pick(state, "pdf_9", 0, PointArea{1, 1});
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_text(missing.error()), "That PDF is not open any more.");
  // Page indexes start at 0 but the sentence counts from 1, so index 3 is named as page 4.
  auto no_page = pick(state, "pdf_1", 3, PointArea{1, 1});
  ASSERT_FALSE(no_page);
  EXPECT_NE(error_text(no_page.error()).find("no page 4"), std::string::npos) << error_text(no_page.error());
}

// The reader is the fallback once the page text gives no block; its reply must come back
// unaltered, after exactly one call.
TEST_F(PageText, PicturePathIsAskedWhenThereIsNoText) {
  open(base14_text_pdf(kPage));
  int calls = 0;
  const PictureReader reader = [&](EngineState&, const std::string& id, std::uint32_t page,
                                   const app_core::Area& area) -> EngineResult<app_core::PickResult> {
    ++calls;
    EXPECT_EQ(id, "pdf_1");
    EXPECT_EQ(page, 0u);
    // The reader is handed page coordinates. This page has no crop box to shift them, so x is
    // still 500.
    EXPECT_EQ(std::get<PointArea>(area).x, 500);
    return no_block_reply("from the picture");
  };
  auto result = pick(state, "pdf_1", 0, PointArea{500, 100}, reader);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->why, std::optional<std::string>("from the picture"));
  EXPECT_EQ(calls, 1);
}

// Runs the same pick through JSON commands, with a core of its own in place of the fixture's
// state.
TEST(PickDispatch, PdfPickThroughTheDispatcher) {
  // Declared before the core, so the core is destroyed first and the folder outlives it.
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  write_bytes(dir.path / "page.pdf", base14_text_pdf(kPage, "/CropBox [36 36 576 756]"));
  const auto opened = call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "page.pdf") + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);
  // With the crop box, (64, 467) is (100, 503) on the page.
  const auto reply = call(*core, "pdf_pick", R"({"id":"pdf_1","page":0,"area":{"kind":"point","x":64,"y":467}})");
  ASSERT_TRUE(reply.is_json()) << reply_text(reply);
  const std::string text = reply_text(reply);
  EXPECT_NE(text.find("\"text\":\"Total due\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"objects\":[10,11,12]"), std::string::npos) << text;
  // The baseline 500 less the crop box's 36.
  EXPECT_NE(text.find("\"baseline\":464"), std::string::npos) << text;
  EXPECT_NE(text.find("\"why\":null"), std::string::npos) << text;

  const auto none = call(*core, "pdf_pick", R"({"id":"pdf_1","page":0,"area":{"kind":"point","x":500,"y":50}})");
  // Compares the whole reply, which fixes the key order and the explicit null block as well as the
  // sentence.
  EXPECT_EQ(reply_text(none), std::string("{\"block\":null,\"why\":\"") + NO_TEXT_THERE_REASON + "\"}");
}

}  // namespace
}  // namespace pdf_engine::testing
