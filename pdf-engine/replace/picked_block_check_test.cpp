/*
 * Tests that a picked block is accepted only while it describes its page. The first two tests call
 * the predicates on hand-built lines and runs, with no PDF open. The fixture's tests take the
 * whole path: open a document into the shared state, pick a block, send it altered or to another
 * document, then compare the document with what it was before the call. The made-up blocks all go
 * to one document, so each refusal must leave it untouched for the next case to mean anything.
 */
#include "replace/picked_block_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "editor/engine_test_support.hpp"
#include "engine/pdfium_binding.hpp"
#include "replace/block_over.hpp"
#include "replace/drawn_block.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;
using app_core::BlockLine;
using app_core::Rect;

// Fills only the object number and the text, the two fields of a run that lines_hold_their_texts
// reads.
TextRun run_of(std::size_t object, std::string text) {
  TextRun run;
  run.object = object;
  run.text = std::move(text);
  return run;
}

// Position and size keep their defaults, since neither predicate looks at them.
BlockLine line_of(std::vector<std::size_t> objects, std::string text) {
  BlockLine line;
  line.objects = std::move(objects);
  line.text = std::move(text);
  return line;
}

// The texts are joined in the order the line lists its objects, then compared with blanks aside: 0
// and 1 give "Total 42", while 1 and 0 give " 42Total" and fail, though the characters are the
// same.
TEST(PickedBlockCheck, LinesHoldTheirTextsOnlyFromTheirOwnObjects) {
  // Objects 0 to 2 are text; 3 is a path (no run).
  const std::vector<TextRun> page = {run_of(0, "Total"), run_of(1, " 42"), run_of(2, "Paid")};
  struct Case {
    const char* what;
    std::vector<BlockLine> lines;
    bool holds;
  } cases[] = {
      {"the pick's own line", {line_of({0, 1}, "Total 42")}, true},
      {"blanks joined differently", {line_of({0, 1}, "Total  42 ")}, true},
      {"two lines", {line_of({0, 1}, "Total 42"), line_of({2}, "Paid")}, true},
      {"another text at those objects", {line_of({0, 1}, "Invoice 7")}, false},
      {"the objects in another order", {line_of({1, 0}, "Total 42")}, false},
      {"part of the line's objects", {line_of({0}, "Total 42")}, false},
      {"an object that is not text", {line_of({0, 1, 3}, "Total 42")}, false},
      {"an object past the page's", {line_of({0, 1, 9}, "Total 42")}, false},
      {"a line without objects", {line_of({}, "Total 42")}, false},
  };
  for (const Case& c : cases) {
    Block block;
    block.lines = c.lines;
    EXPECT_EQ(lines_hold_their_texts(block, page), c.holds) << c.what;
  }
}

// Uniqueness runs over the whole block, so object 0 fails both when one line lists it twice and
// when two lines list it once each.
TEST(PickedBlockCheck, ABlockHasLinesAndListsEachObjectOnce) {
  Block block;
  EXPECT_FALSE(block_has_its_own_lines(block));
  block.lines = {line_of({0, 1}, "Total 42"), line_of({2}, "Paid")};
  EXPECT_TRUE(block_has_its_own_lines(block));
  block.lines = {line_of({0, 0}, "Total 42")};
  EXPECT_FALSE(block_has_its_own_lines(block));
  block.lines = {line_of({0}, "Total"), line_of({0}, "Total")};
  EXPECT_FALSE(block_has_its_own_lines(block));
  // Lines read from a picture have no objects at all.
  block.lines = {line_of({}, "Scanned"), line_of({}, "text")};
  // Nothing is listed, so nothing repeats. Telling a picture's block from one with an empty line
  // is left to check_block_still_on_page, which looks at the drawn field.
  EXPECT_TRUE(block_has_its_own_lines(block));
}

class PickedBlockReplace : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without the library
    // bound.
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  Document& open(const std::string& id, const fs::path& file) {
    return testing::open_test_document(state, id, file, temp.path() / "undo");
  }

  // Picks on the first page. A failed pick is recorded with its reason but does not stop the test:
  // the caller gets an empty block and must check for lines itself before indexing them.
  Block picked(const std::string& id, const app_core::Area& area) {
    auto result = pick(state, id, 0, area);
    EXPECT_TRUE(result && result->block) << (result ? result->why.value_or("") : error_text(result.error()));
    return result && result->block ? *result->block : Block{};
  }

  // Refused with the sentence, and the document is as it was: no edit, not changed, nothing to
  // undo, the page at its version.
  void expect_refused_untouched(const std::string& id, const Block& block, std::vector<std::string> texts,
                                const std::string& sentence = kForeignBlockSentence) {
    const Document& doc = state.documents.at(id);
    const std::vector<unsigned char> before = testing::document_bytes(doc);
    const std::vector<std::uint32_t> versions = doc.page_versions;
    auto reply = replace(state, id, block, std::move(texts), Align::Left);
    // A reply that succeeded has no error to read, so the helper returns here; the loop that
    // called it goes on to its next case.
    ASSERT_FALSE(reply);
    EXPECT_EQ(error_text(reply.error()), sentence);
    EXPECT_EQ(doc.edits, 0u);
    EXPECT_EQ(doc.dirty, 0);
    EXPECT_TRUE(doc.undo.steps.empty());
    EXPECT_EQ(doc.page_versions, versions);
    // Comparing the bytes catches a change that none of the counters above recorded.
    EXPECT_EQ(testing::document_bytes(doc), before);
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(PickedBlockReplace, ABlockPickedInAnotherDocumentDoesNotChangeThisOne) {
  const fs::path producers = FOLVANE_PRODUCER_PDF_DIR;
  struct Case {
    const char* what;
    fs::path picked_in;
    fs::path sent_to;
    app_core::Area area;
  } cases[] = {
      {"two one-line pages", testing::write_pdf(temp.path(), "a.pdf", testing::letter_page_pdf("")),
       testing::write_pdf(temp.path(), "b.pdf",
                          testing::pdf_with_content("BT /F1 10 Tf 72 100 Td (Paid in full) Tj ET", "", "")),
       app_core::PointArea{80, 102}},
      {"LibreOffice's memo sent to pango-view's page", producers / "libreoffice/memo.pdf",
       producers / "cairo-pango/pango-view.pdf", app_core::RectArea{Rect{0, 0, 612, 792}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first name is complete before n++ runs in the second, so both share a number: pdf_a0
    // with pdf_b0, then pdf_a1 with pdf_b1.
    const std::string a = "pdf_a" + std::to_string(n), b = "pdf_b" + std::to_string(n++);
    open(a, c.picked_in);
    open(b, c.sent_to);
    const Block block = picked(a, c.area);
    // An empty block would be refused for having no lines, before its texts were ever compared
    // with the other page.
    ASSERT_FALSE(block.lines.empty());
    expect_refused_untouched(b, block, {"Changed"});
  }
  // The same block goes through in the document it was picked in.
  auto reply = replace(state, "pdf_a0", picked("pdf_a0", app_core::PointArea{80, 102}), {"Total 43"}, Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->doc.edits, 1u);
}

TEST_F(PickedBlockReplace, MadeUpBlocksChangeNothingAndAreNotBlamedOnTheUnchangedPage) {
  // Two pages: "Total 42" on the first, "Paid in full" on the second.
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  auto page = [](int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) +
           " 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
  };
  // The length counts the content alone, without the line breaks around it. The words go into the
  // PDF string unescaped, so they must hold no unbalanced parenthesis or backslash.
  auto text = [](const std::string& words) {
    const std::string content = "BT /F1 10 Tf 72 100 Td (" + words + ") Tj ET";
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  // Objects are numbered by their place in this list, from 1: the pages are 3 and 6, their
  // contents 4 and 7, and both use the font at 5. Moving an entry breaks these references.
  open("pdf_1", testing::write_pdf(temp.path(), "two.pdf",
                                   testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>", page(4),
                                                      text("Total 42"), font, page(7), text("Paid in full")})));
  const Block block = picked("pdf_1", app_core::PointArea{80, 102});
  ASSERT_EQ(block.lines.size(), 1u);
  // The changes below use lines[0] and objects[0] unchecked, so the pick must give one line made
  // of one object.
  ASSERT_EQ(block.lines[0].objects.size(), 1u);

  struct Case {
    const char* what;
    std::function<void(Block&)> change;
    const char* sentence;
  } cases[] = {
      {"no lines", [](Block& b) { b.lines.clear(); }, kPickedTextEmptySentence},
      {"a line without objects", [](Block& b) { b.lines[0].objects.clear(); }, kEmptyLineSentence},
      {"the line twice", [](Block& b) { b.lines = {b.lines[0], b.lines[0]}; }, kForeignBlockSentence},
      {"an object many times", [](Block& b) { b.lines[0].objects.assign(1000, b.lines[0].objects[0]); },
       kForeignBlockSentence},
      {"an object the page does not have", [](Block& b) { b.lines[0].objects = {999999}; }, kForeignBlockSentence},
      {"sent for the other page", [](Block& b) { b.page = 1; }, kForeignBlockSentence},
      {"another text", [](Block& b) { b.lines[0].text = "Paid in full"; }, kForeignBlockSentence},
      {"picked before the page changed", [](Block& b) { b.version = 7; }, kStalePageSentence},
      {"its text gone since the page changed",
       [](Block& b) {
         // The text no longer fits, so check_block_still_on_page refuses the block itself, and the
         // moved version selects the stale sentence over the foreign one. In the case before, the
         // lines still fit and that check lets them by; the refusal comes from the attempts.
         b.version = 7;
         b.lines[0].text = "Paid in full";
       },
       kStalePageSentence},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case alters a new copy, so it differs from the valid pick in its own way only.
    Block sent = block;
    c.change(sent);
    expect_refused_untouched("pdf_1", sent, {"Total 43"}, c.sentence);
  }
}

}  // namespace
}  // namespace pdf_engine
