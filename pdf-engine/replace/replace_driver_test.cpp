#include "replace/replace_driver.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>

#include "engine/document_summary.hpp"
#include "engine/pdfium_binding.hpp"
#include "replace/picked_block.hpp"
#include "text/pick.hpp"
#include "editor/engine_test_support.hpp"
#include "replace/replace_test_pages.hpp"
#include "undo/change_protocol.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

using app_core::Align;
using app_core::Block;
using app_core::BlockLine;
using app_core::EditReply;
using app_core::Rect;

// The page renders at exactly 1.5 pixels a point (918 x 1188): pixel column c starts at
// x = c / 1.5 and pixel row r at y = 792 - r / 1.5, so a rectangle on whole pixels changes
// exactly its own pixels. Its budget is 918 x 1188 / 10000 + 60 = 169.
PageRect pixel_rect(int column, int row, int width, int height) {
  // Rows count downwards while page coordinates go up, so the bottom edge comes from row + height.
  // pixel_rect(30, 30, 13, 13) runs from x 20 to 28.67 and from y 763.33 to 772, which is 13 x 13
  // = 169 pixels.
  return PageRect{column / 1.5f, 792 - (row + height) / 1.5f, (column + width) / 1.5f, 792 - row / 1.5f};
}

// What one seamed attempt does for one strategy.
struct Paint {
  PageRect rect;
  // Packed as 0xRRGGBB: 0xff0000 is red, and the default is black.
  std::uint32_t rgb = 0;
};
// A strategy with no entry in any map paints nothing, counts its change and succeeds without a
// note, so an empty Plan is an attempt the driver accepts at once.
struct Plan {
  std::map<ReplaceStrategy, Paint> paints;   // painted before the attempt counts its change
  std::map<ReplaceStrategy, std::string> failures;  // answered after painting
  std::map<ReplaceStrategy, std::string> notes;
};

class ReplaceDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // library.
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    // Empties what was logged before, because some tests compare the whole log text exactly.
    testing::take_logged_warnings();
  }

  // `page_keys` adds entries to the page's dictionary, such as "/Rotate 90". The reference points
  // into state.documents, so it ends when a test clears them.
  Document& open(const std::string& page_keys = "") {
    auto file = testing::write_pdf(temp.path(), "page.pdf", testing::letter_page_pdf(page_keys));
    return testing::open_test_document(state, "pdf_1", file, temp.path());
  }


  // The picked line "Total 42": baseline 100, size 10, as the interface sends it.
  static Block total_block() {
    Block block;
    BlockLine line;
    line.objects = {0};
    line.text = "Total 42";
    line.rect = Rect{72, 97.8f, 113.4f, 107.2f};
    line.baseline = 100;
    line.size = 10;
    block.lines = {line};
    block.rect = line.rect;
    return block;
  }

  ReplaceAttempt attempt_following(const Plan& plan) {
    // The plan is captured by value, so the attempt may outlive the Plan it was made from; the
    // fixture is captured by pointer to record the calls.
    return [this, plan](EngineState& s, AttemptRequest request) -> EngineResult<EditReply> {
      tried.push_back(request.strategy);
      seen_blocks.push_back(request.block);
      Document& doc = s.documents.at(request.id);
      if (auto paint = plan.paints.find(request.strategy); paint != plan.paints.end()) {
        if (!testing::paint_rect(doc, request.block.page, paint->second.rect, paint->second.rgb)) {
          return engine_failure("painting failed");
        }
      }
      // Fails after painting and before counting, which leaves a page that is partly changed with
      // its counters untouched: the state the driver has to restore from the bytes alone.
      if (auto failure = plan.failures.find(request.strategy); failure != plan.failures.end()) {
        return engine_failure(failure->second);
      }
      record_attempt_change(doc, request.block.page);
      std::optional<std::string> note;
      if (auto n = plan.notes.find(request.strategy); n != plan.notes.end()) note = n->second;
      return EditReply{document_summary(doc), note};
    };
  }

  // The seamed attempts paint and leave the line's text as it is, so that is the text typed.
  EngineResult<EditReply> run(const Plan& plan, Block block = total_block(),
                              std::vector<std::string> texts = {"Total 42"}) {
    // Calls the overload that takes an attempt. The shorter one would answer at once here, since
    // the default text equals the picked line, and no attempt would run.
    return replace(state, "pdf_1", std::move(block), std::move(texts), Align::Left, attempt_following(plan));
  }

  // 306 pixels for 612 points is half a pixel a point, coarser than the driver's own rendering but
  // enough to show the painted squares: even one of 13 driver pixels, 8.67 points, spans about 4
  // pixels here.
  testing::Picture picture() { return testing::render_with_library(state.documents.at("pdf_1"), 0, 306); }

  // In place and recoloured were tried and taken back with a warning each; the cover stayed.
  void expect_covered_after_two_warnings() {
    EXPECT_EQ(tried, (std::vector<ReplaceStrategy>{ReplaceStrategy::InPlace, ReplaceStrategy::Recoloured,
                                                   ReplaceStrategy::Over}));
    const std::string warnings = testing::take_logged_warnings();
    EXPECT_NE(warnings.find("pixels elsewhere on it (InPlace); taking it back"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("pixels elsewhere on it (Recoloured); taking it back"), std::string::npos) << warnings;
    // Each warning ends in one line break, so exactly two mean that the cover was accepted without
    // a warning of its own.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2) << warnings;
  }

  EngineState state;
  testing::TempFolder temp;
  std::vector<ReplaceStrategy> tried;
  // The blocks as the attempts received them, after the driver moved them into page coordinates.
  std::vector<Block> seen_blocks;
};

// The budget is inclusive: 13 x 13 = 169 altered pixels pass, 10 x 17 = 170 do not. In the second
// case Recoloured has no paint in the plan, so it changes nothing and is accepted.
TEST_F(ReplaceDriver, AChangeEqualToTheBudgetStaysAndOneMorePixelMovesOn) {
  struct Case {
    const char* name;
    PageRect square;
    std::vector<ReplaceStrategy> tried;
    std::string warnings;
  } cases[] = {
      {"169 pixels", pixel_rect(30, 30, 13, 13), {ReplaceStrategy::InPlace}, ""},
      {"170 pixels", pixel_rect(30, 30, 10, 17), {ReplaceStrategy::InPlace, ReplaceStrategy::Recoloured},
       "warning pdf_engine::editor: Changing text on page 1 altered 170 pixels elsewhere on it (InPlace); "
       "taking it back\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    tried.clear();
    Document& doc = open();
    const testing::Picture untouched = picture();
    Plan plan;
    plan.paints[ReplaceStrategy::InPlace] = Paint{c.square, 0x000000};
    auto reply = run(plan);
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(testing::take_logged_warnings(), c.warnings);
    // One edit and version 1 in both cases: the count of the attempt that was taken back must be
    // gone, or the second case would show 2.
    EXPECT_EQ(reply->doc.edits, 1u);
    EXPECT_TRUE(reply->doc.dirty);
    EXPECT_TRUE(reply->doc.can_undo);
    EXPECT_EQ(reply->doc.pages.at(0).version, 1u);
    EXPECT_EQ(doc.undo.steps.size(), 1u);
    // The rejected square is gone; the accepted one stays.
    EXPECT_EQ(picture().rgba == untouched.rgba, c.tried.size() == 2);
  }
}

// The painted strip is 496 by 18.9 points, some 21,000 pixels at the driver's scale and far over
// 169. It passes because its height, 93 to 111.9, stays within the band of 91.8 to 113.2, where
// changes are not counted.
TEST_F(ReplaceDriver, AnyChangeInsideTheBandIsAcceptedWithoutAWarning) {
  open();
  Plan plan;
  // The band of the line: 97.8 - 6 to 107.2 + 6; all of it right of the words (a paint over
  // them would hide them, and the new text would not show).
  plan.paints[ReplaceStrategy::InPlace] = Paint{PageRect{116, 93, 612, 111.9f}, 0x2040c0};
  plan.notes[ReplaceStrategy::InPlace] = "A note of the attempt.";
  auto reply = run(plan);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(tried, std::vector<ReplaceStrategy>{ReplaceStrategy::InPlace});
  EXPECT_EQ(reply->note, "A note of the attempt.");
  EXPECT_EQ(testing::take_logged_warnings(), "");
}

TEST_F(ReplaceDriver, TwoSpoiledAttemptsFallBackToTheThirdWithTwoWarnings) {
  Document& doc = open();
  const testing::Picture untouched = picture();
  Plan plan;
  // 100 points square is 150 x 150 = 22,500 pixels, well above the band, so this attempt and the
  // next, just as large, have to be taken back. The third paint lies within the band.
  plan.paints[ReplaceStrategy::InPlace] = Paint{PageRect{100, 400, 200, 500}, 0xff0000};
  plan.paints[ReplaceStrategy::Recoloured] = Paint{PageRect{300, 400, 400, 500}, 0x00ff00};
  plan.paints[ReplaceStrategy::Over] = Paint{PageRect{72, 98, 120, 107}, 0x0000ff};
  plan.notes[ReplaceStrategy::Over] = "Covered.";
  // Covering takes the line's words out of sight: the line is emptied.
  auto reply = run(plan, total_block(), {""});
  ASSERT_TRUE(reply) << error_text(reply.error());
  expect_covered_after_two_warnings();
  EXPECT_EQ(reply->note, "Covered.");
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_EQ(reply->doc.pages.at(0).version, 1u);
  // Three attempts ran, but only the accepted one leaves an undo step.
  EXPECT_EQ(doc.undo.steps.size(), 1u);
  // Only the third attempt's paint is on the page; undo gives back the page as it was.
  testing::Picture now = picture();
  EXPECT_NE(now.rgba, untouched.rgba);
  // At half a pixel a point: neither the red nor the green square is left.
  for (int x : {75, 175}) {
    // The middles of the two squares are at x 150 and 350 and y 450, which gives columns 75 and
    // 175 in row 171. Plain white adds up to 3 x 255.
    const uint8_t* p = now.at(x, (792 - 450) / 2);
    EXPECT_EQ(p[0] + p[1] + p[2], 3 * 255) << x;
  }
}

// No seam: after the edited word, on its baseline, a symbol of a Type3 font that also paints a
// large square far above the line. Rewriting the word in place moves the symbol along with the
// longer text, and its square with it, far outside the edited band, in place and recoloured
// alike; covering the word and setting the new text over it moves nothing, and is accepted (the
// new word still ends before the symbol).
TEST_F(ReplaceDriver, ASymbolThatPaintsFarAboveItsLineSendsTheRealAttemptsToTheCover) {
  const std::string content = "BT /F1 10 Tf 72 100 Td (Total) Tj ET BT /T3 10 Tf 104 100 Td (a) Tj ET";
  // At size 10 with a matrix of 0.001, one glyph unit is 0.01 point. The first rectangle is a mark
  // of 5 by 7 points on the line; the second is a square of 50 points starting 300 above the
  // baseline, so at y 400 to 450.
  const std::string glyph = "600 0 d0 50 0 500 700 re f 0 30000 5000 5000 re f";
  // Objects are numbered by their place in this list: the page is 3, its content 4, the two fonts
  // 5 and 6, and the glyph's drawing 7. The references inside the strings rely on that order.
  const std::string pdf = testing::make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R /T3 6 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
       "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 5000 35000] /FontMatrix [0.001 0 0 0.001 0 0] "
       "/CharProcs << /a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
       "/FirstChar 97 /LastChar 97 /Widths [600] /Resources << >> >>",
       "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
  auto file = testing::write_pdf(temp.path(), "symbol.pdf", pdf);
  Document& doc = testing::open_test_document(state, "pdf_1", file, temp.path());
  const testing::Picture untouched = picture();
  // The area ends at x 100, short of the symbol at 104, so the picked block holds the word and
  // leaves the symbol out.
  auto picked = pick(state, "pdf_1", 0, app_core::RectArea{Rect{70, 97, 100, 108}});  // "Total" alone
  ASSERT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
  ASSERT_EQ(picked->block->lines.at(0).text, "Total");

  const ReplaceAttempt real = default_replace_attempt();
  // Records the strategy and passes the request on unchanged, so the chain can be observed while
  // the real attempts do the work.
  auto watched = [&](EngineState& s, AttemptRequest request) {
    tried.push_back(request.strategy);
    return real(s, std::move(request));
  };
  // In Helvetica at size 10 "Grand" is about 27.8 points wide and "Total" about 22.2. Rewriting
  // pushes the symbol and its square some 5.6 points to the right, which alters far more than 169
  // pixels; set from x 72, the new word ends near 99.8.
  auto reply = replace(state, "pdf_1", *picked->block, {"Grand"}, Align::Left, watched);
  ASSERT_TRUE(reply) << error_text(reply.error());
  expect_covered_after_two_warnings();
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_EQ(doc.undo.steps.size(), 1u);
  // Above the band nothing changed: the square is where it was.
  const testing::Picture now = picture();
  // Row 333, so the rows compared lie above y 126. The square, at y 400 to 450, is among them.
  const int band_top_row = (792 - 125) / 2;
  for (int row = 0; row < band_top_row; ++row)
    for (int x = 0; x < now.width; ++x)
      ASSERT_EQ(std::memcmp(now.at(x, row), untouched.at(x, row), 4), 0) << x << "," << row;
  // The covered line reads the new text.
  auto again = pick(state, "pdf_1", 0, app_core::RectArea{Rect{70, 97, 100, 108}});
  ASSERT_TRUE(again && again->block);
  EXPECT_NE(again->block->lines.at(0).text.find("Grand"), std::string::npos) << again->block->lines.at(0).text;
}

TEST_F(ReplaceDriver, WhenEveryAttemptSpoilsThePageItIsExactlyAsBefore) {
  Document& doc = open();
  // Edits 3, clean and version 7 differ from what one attempt would leave and from a fresh
  // document, so a roll-back that merely reset the counters would be noticed.
  doc.edits = 3;
  doc.dirty = 0;
  doc.page_versions = {7};
  const auto bytes_before = testing::document_bytes(doc);
  const testing::Picture picture_before = picture();
  Plan plan;
  for (ReplaceStrategy s : {ReplaceStrategy::InPlace, ReplaceStrategy::Recoloured, ReplaceStrategy::Over}) {
    plan.paints[s] = Paint{PageRect{100, 400, 300, 600}, 0x000000};
  }
  Block block = total_block();
  // The block carries the page's version, as one picked from this state would.
  block.version = 7;
  auto reply = run(plan, block);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message,
            "That text could not be changed without spoiling the rest of the page, so the page is as it was.");
  EXPECT_EQ(tried.size(), 3u);
  const std::string warnings = testing::take_logged_warnings();
  EXPECT_NE(warnings.find("(Over); taking it back"), std::string::npos) << warnings;
  Document& after = state.documents.at("pdf_1");
  // The document reads from exactly the bytes the earlier state saves to.
  EXPECT_EQ(after.pdf.bytes(), bytes_before);
  EXPECT_EQ(picture().rgba, picture_before.rgba);
  // Each of the three attempts counted an edit, set dirty and raised the version before it was
  // rejected; all of that has to be undone along with the bytes.
  EXPECT_EQ(after.edits, 3u);
  EXPECT_EQ(after.dirty, 0);
  EXPECT_EQ(after.page_versions, std::vector<uint32_t>{7});
  EXPECT_TRUE(after.undo.steps.empty());
}

TEST_F(ReplaceDriver, AFailedAttemptEndsTheChainWithItsSentenceAndNothingStays) {
  struct Case {
    const char* name;
    ReplaceStrategy failing;
    std::vector<ReplaceStrategy> tried;
  } cases[] = {
      {"the first attempt fails", ReplaceStrategy::InPlace, {ReplaceStrategy::InPlace}},
      {"the second fails after the first was taken back", ReplaceStrategy::Recoloured,
       {ReplaceStrategy::InPlace, ReplaceStrategy::Recoloured}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    tried.clear();
    Document& doc = open();
    // Already dirty from earlier work: the restore after a failed attempt must leave that as it
    // is.
    doc.dirty = 1;
    const auto bytes_before = testing::document_bytes(doc);
    Plan plan;
    plan.paints[ReplaceStrategy::InPlace] = Paint{PageRect{100, 400, 300, 600}, 0x000000};
    plan.paints[ReplaceStrategy::Recoloured] = Paint{PageRect{100, 400, 300, 600}, 0x000000};
    // In the second case InPlace paints outside the band and is rolled back, then Recoloured
    // paints and fails, so both ways of restoring run in one call. Over is not reached in either
    // case.
    plan.failures[c.failing] = "The picked line is empty.";
    auto reply = run(plan);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "The picked line is empty.");
    EXPECT_EQ(tried, c.tried);
    Document& after = state.documents.at("pdf_1");
    EXPECT_EQ(after.pdf.bytes(), bytes_before);
    EXPECT_EQ(after.edits, 0u);
    EXPECT_EQ(after.dirty, 1);
    EXPECT_EQ(after.page_versions, std::vector<uint32_t>{0});
    EXPECT_TRUE(after.undo.steps.empty());
  }
}

TEST_F(ReplaceDriver, TheRewritingFactsSurviveARollBackOfTheSameBytes) {
  Document& doc = open();
  Plan plan;
  // Only InPlace spoils the page, so there is exactly one roll-back between the two calls that
  // look at the cache.
  plan.paints[ReplaceStrategy::InPlace] = Paint{PageRect{100, 400, 300, 600}, 0x000000};
  auto attempt = attempt_following(plan);
  std::vector<bool> cache_seen;
  auto reply = replace(state, "pdf_1", total_block(), {"Total 42"}, Align::Left,
                       [&](EngineState& s, AttemptRequest request) {
                         Document& d = s.documents.at("pdf_1");
                         cache_seen.push_back(d.rewriting_cache.has_value());
                         // The first attempt finds no cache and fills it; the second must find it
                         // still there, hence false and then true below.
                         if (!d.rewriting_cache) d.rewriting_cache = RewritingCache{{"Helvetica", {U'T'}}};
                         return attempt(s, std::move(request));
                       });
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(cache_seen, (std::vector<bool>{false, true}));
  // The facts also remain after the second attempt was accepted.
  ASSERT_TRUE(doc.rewriting_cache.has_value());
  EXPECT_EQ(doc.rewriting_cache->at("Helvetica").count(U'T'), 1u);
}

TEST_F(ReplaceDriver, TurnedPagesAndBlocksWithNumbersThatAreNotFiniteAreRefusedUntouched) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::string page_keys;
    std::function<void(Block&)> spoil;
    std::string sentence;
  } cases[] = {
      {"a quarter turn", "/Rotate 90", [](Block&) {}, kTurnedPageSentence},
      {"a half turn", "/Rotate 180", [](Block&) {}, kTurnedPageSentence},
      {"three quarters", "/Rotate 270", [](Block&) {}, kTurnedPageSentence},
      {"NaN line edge", "", [&](Block& b) { b.lines[0].rect.left = nan; }, kUnusableBlockSentence},
      {"endless baseline", "", [&](Block& b) { b.lines[0].baseline = -inf; }, kUnusableBlockSentence},
      {"NaN size", "", [&](Block& b) { b.lines[0].size = nan; }, kUnusableBlockSentence},
      {"endless block top", "", [&](Block& b) { b.rect.top = inf; }, kUnusableBlockSentence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    tried.clear();
    Document& doc = open(c.page_keys);
    const auto bytes_before = testing::document_bytes(doc);
    Block block = total_block();
    c.spoil(block);
    // The empty plan would succeed if it were reached, so a refusal with nothing in `tried` shows
    // that the driver stopped before any attempt.
    auto reply = run(Plan{}, block);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, c.sentence);
    EXPECT_TRUE(tried.empty());
    EXPECT_EQ(testing::document_bytes(doc), bytes_before);
    EXPECT_EQ(doc.edits, 0u);
    EXPECT_TRUE(doc.undo.steps.empty());
  }
}

TEST_F(ReplaceDriver, TheBlockReachesTheAttemptInPageCoordinates) {
  // The visible box starts at (50, 60), so the driver adds 50 across and 60 up: left 22 becomes
  // 72, baseline 40 becomes 100 and top 47.2 becomes 107.2. The size stays 10, since the block is
  // only shifted.
  open("/CropBox [50 60 562 752]");
  Block block = total_block();
  block.lines[0].baseline = 40;
  block.lines[0].rect = Rect{22, 37.8f, 63.4f, 47.2f};
  block.rect = block.lines[0].rect;
  ASSERT_TRUE(run(Plan{}, block));
  ASSERT_EQ(seen_blocks.size(), 1u);
  const BlockLine& line = seen_blocks[0].lines[0];
  EXPECT_FLOAT_EQ(line.baseline, 100);
  EXPECT_FLOAT_EQ(line.rect.left, 72);
  EXPECT_FLOAT_EQ(line.rect.right, 113.4f);
  EXPECT_FLOAT_EQ(line.rect.bottom, 97.8f);
  EXPECT_FLOAT_EQ(seen_blocks[0].rect.top, 107.2f);
  EXPECT_FLOAT_EQ(line.size, 10);
}

TEST_F(ReplaceDriver, LostUndoStepsAddTheirNoteAfterTheAttemptsOwn) {
  Document& doc = open();
  { std::ofstream(temp / "in-the-way") << "a file where the folder should be"; }
  // The parent of this folder is a plain file, so the folder cannot be created and undo steps
  // cannot be written to disk.
  doc.undo.folder = temp / "in-the-way" / "pdf_1";
  Plan plan;
  plan.notes[ReplaceStrategy::InPlace] = "Own note.";
  ASSERT_TRUE(run(plan));
  ASSERT_TRUE(run(plan));
  // The first two edits kept their steps in memory. With a budget of one byte the third finds no
  // room for them there or on the disk, so both are lost and only the newest step stays.
  doc.undo.memory_budget = 1;
  auto reply = run(plan);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->note, "Own note. There was no room on the disk for older undo steps, so Undo now reaches "
                         "back 2 edits less.");
  // Without a note of its own, the attempt's reply holds the sentence about lost steps alone. One
  // older step was left to lose by now, which also checks the singular "1 edit".
  plan.notes.clear();
  auto alone = run(plan);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->note, "There was no room on the disk for older undo steps, so Undo now reaches back 1 edit less.");
}

// No document is opened here, so the lookup by id fails before any attempt can run, and its
// sentence reaches the caller unchanged.
TEST_F(ReplaceDriver, AClosedDocumentIsNamed) {
  auto reply = run(Plan{});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().message, "That PDF is not open any more.");
}

// Converting a double outside the range of the integer type is undefined in C++, so NaN and the
// far ends need set answers. Values in range lose their fraction towards zero: -2.5 gives -2, not
// -3.
TEST(SaturatingConversion, NaNGivesZeroAndTheEndsHold) {
  EXPECT_EQ(saturating_int64(std::nan("")), 0);
  EXPECT_EQ(saturating_int64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(saturating_int64(-1e300), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(saturating_int64(-2.5), -2);
  EXPECT_EQ(saturating_int64(7.9), 7);
}

}  // namespace
}  // namespace pdf_engine
