/*
 * Runs the page tools on real PDFs and judges them by the replies, the engine's own records and
 * saved files read by outside programs. The fixture keeps one document open under the id pdf_1;
 * apply sends a tool to it, save writes a copy that qpdf must accept, and footers reduces a copy
 * to a string of page numbers. Several tests apply tools one after another to the same document,
 * so their expected values build on the steps before.
 */
#include "editor/page_tools.hpp"

#include <gtest/gtest.h>

#include "editor/marks.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using namespace app_core;
using testing::corpus_file;

const char* const four_pages = "004-pdflatex-4-pages/pdflatex-4-pages.pdf";  // footers 1 to 4
const char* const outlined = "006-pdflatex-outline/pdflatex-outline.pdf";
const char* const locked = "005-libreoffice-writer-password/libreoffice-writer-password.pdf";
const char* const minimal = "001-trivial/minimal-document.pdf";

std::vector<uint32_t> versions_of(const EditReply& reply) {
  std::vector<uint32_t> versions;
  for (const PageInfo& page : reply.doc.pages) versions.push_back(page.version);
  return versions;
}

class PageTools : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  Document& open(const char* file) {
    return testing::open_test_document(state, "pdf_1", corpus_file(file), temp.path());
  }

  EngineResult<EditReply> apply(PageTool tool) { return apply_page_tool(state, "pdf_1", std::move(tool)); }

  fs::path save(const std::string& name) {
    fs::path out = temp / name;
    auto saved = save_document(state, "pdf_1", out);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a path.
    EXPECT_TRUE(saved) << (saved ? "" : error_text(saved.error()));
    auto check = testing::run_command("qpdf --check " + testing::quoted(out));
    EXPECT_EQ(check.status, 0) << check.output;
    return out;
  }

  // The footer (page number) of each page of a saved copy of the four-page document.
  std::string footers(const fs::path& file) {
    std::string order;
    auto text = testing::run_command("pdftotext -layout " + testing::quoted(file) + " -");
    size_t start = 0;
    // pdftotext ends each page with a form feed, so every feed found closes one page.
    for (size_t feed; (feed = text.output.find('\f', start)) != std::string::npos; start = feed + 1) {
      std::string page = text.output.substr(start, feed - start);
      while (!page.empty() && std::isspace(static_cast<unsigned char>(page.back()))) page.pop_back();
      size_t last = page.find_last_of('\n');
      // Trailing blanks are gone by now, so the last line is the footer. A page of one line has no
      // newline and is taken whole.
      std::string footer = page.substr(last == std::string::npos ? 0 : last + 1);
      footer.erase(0, footer.find_first_not_of(' '));
      // A page without text still takes one place in the string, so blank pages show up as in
      // ?1234?.
      order += footer.empty() ? "?" : footer;
    }
    return order;
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(PageTools, RefusalsAndTheirSentences) {
  // Indices count from 0 and sentences from 1, so DeletePage{5} speaks of page 6. The two failing
  // moves show that source and target are both checked.
  struct Case {
    const char* file;
    PageTool tool;
    std::string sentence;
  } cases[] = {
      {minimal, DeletePage{0}, "A PDF needs at least one page."},
      {minimal, DeletePage{5}, "There is no page 6 any more."},
      {minimal, RotatePage{1, 1}, "There is no page 2 any more."},
      {four_pages, MovePage{4, 0}, "There is no page 5 any more."},
      {four_pages, MovePage{1, 4}, "There is no page 5 any more."},
      {four_pages, MovePage{2, 2}, "The page is there already."},
      {four_pages, InsertPdfPages{0, corpus_file(locked).string(), std::nullopt}, "This PDF is locked with a password."},
      {four_pages, InsertPdfPages{0, corpus_file(locked).string(), "wrong"}, "This PDF is locked with a password."},
      {four_pages, InsertPdfPages{0, corpus_file("ABOUT.md").string(), std::nullopt}, "This file is not a PDF that can be read."},
      {four_pages, InsertPdfPages{0, (temp / "missing.pdf").string(), std::nullopt},
       "Could not read " + (temp / "missing.pdf").string() + ": No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    Document& doc = open(c.file);
    auto reply = apply(c.tool);
    ASSERT_FALSE(reply);
    EXPECT_EQ(error_text(reply.error()), c.sentence);
    // Checks and the loading of the other PDF come before start_change, so a refusal must leave no
    // edit, no undo step and no dirty mark.
    EXPECT_EQ(doc.edits, 0u);
    EXPECT_TRUE(doc.undo.steps.empty());
    EXPECT_EQ(doc.dirty, 0);
  }
  auto gone = apply_page_tool(state, "pdf_7", RotatePage{0, 1});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "That PDF is not open any more.");
}

TEST_F(PageTools, MoveOrdersOnTheSavedText) {
  open(four_pages);
  // Shows that the footers can be read from an untouched copy, so a later mismatch comes from the
  // move.
  ASSERT_EQ(footers(save("before.pdf")), "1234");
  struct Case {
    uint32_t page, to;
    // Traced from 1234: index 0 to 2 gives 2314, then 3 to 0 gives 4231, then 0 to 3 gives 2314,
    // then 1 to 0 gives 3214.
    const char* order;
  } cases[] = {{0, 2, "2314"}, {3, 0, "4231"}, {0, 3, "2314"}, {1, 0, "3214"}};
  std::string expected = "1234";
  for (const Case& c : cases) {
    auto reply = apply(MovePage{c.page, c.to});
    ASSERT_TRUE(reply) << error_text(reply.error());
    // Orders compound: each move starts from the previous one's result.
    std::string moved = expected;
    char page = moved[c.page];
    // Taking the page out before putting it in makes the target its final index, the meaning
    // move_page relies on.
    moved.erase(c.page, 1);
    moved.insert(moved.begin() + c.to, page);
    expected = moved;
    EXPECT_EQ(expected, c.order);
    EXPECT_EQ(footers(save("moved.pdf")), expected);
  }
}

TEST_F(PageTools, OutlineEntriesFollowAMovedPage) {
  open(outlined);
  // "Foo" points at the second page; move it to the end.
  ASSERT_TRUE(apply(MovePage{1, 3}));
  fs::path out = save("moved.pdf");
  auto outline = testing::run_command("mutool show " + testing::quoted(out) + " outline");
  ASSERT_EQ(outline.status, 0) << outline.output;
  // The old second page is now fourth, and the old third has moved up to second, so both entries
  // must show new numbers.
  EXPECT_NE(outline.output.find("\"Foo\"\t#page=4"), std::string::npos) << outline.output;
  EXPECT_NE(outline.output.find("\"Bar\"\t#page=2"), std::string::npos) << outline.output;
  // The ampersand ends the number, so this looks for page 1 alone and not for 10 or above.
  EXPECT_EQ(outline.output.find("#page=1&"), std::string::npos) << outline.output;
}

TEST_F(PageTools, RotateTurnsByQuartersEitherWay) {
  Document& doc = open(minimal);
  auto rotation = [&]() {
    // Loads the page afresh on each call, so the turn is read from the document and not from an
    // earlier handle.
    FPDF_PAGE page = pdfium().FPDF_LoadPage(doc.pdf.handle(), 0);
    int turn = page_geometry(pdfium(), page).rotation;
    pdfium().FPDF_ClosePage(page);
    return turn;
  };
  // Turns add up from 0: -1 gives 3, 3 + 5 = 8 gives 0, 4 more stay at 0, 2 gives 2, and 2 - 7 =
  // -5 gives 3.
  struct Case {
    int32_t quarters;
    int rotation;
  } cases[] = {{-1, 3}, {5, 0}, {4, 0}, {2, 2}, {-7, 3}};
  uint32_t edits = 0;
  for (const Case& c : cases) {
    auto reply = apply(RotatePage{0, c.quarters});
    ASSERT_TRUE(reply);
    EXPECT_EQ(rotation(), c.rotation) << c.quarters;
    // The full turn of four quarters counts as an edit too and raises the version, though the page
    // looks the same.
    EXPECT_EQ(reply->doc.edits, ++edits);
    EXPECT_EQ(reply->doc.pages[0].version, edits);
  }
}

TEST_F(PageTools, InsertBlankTakesTheShownSizeAndClampsItsPlaces) {
  open(four_pages);
  // Both numbers are past the end: the place becomes 4, after the last page, and the model becomes
  // page index 3.
  auto at_end = apply(InsertBlankPage{99, 99});
  ASSERT_TRUE(at_end);
  ASSERT_EQ(at_end->doc.pages.size(), 5u);
  EXPECT_NEAR(at_end->doc.pages[4].width, 595.276, 0.01);
  ASSERT_TRUE(apply(InsertBlankPage{0, 0}));
  EXPECT_EQ(footers(save("blank.pdf")), "?1234?");

  // Like a page turned a quarter: as wide and high as that page is shown, and not turned.
  ASSERT_TRUE(apply(RotatePage{2, 1}));
  // Index 2 is the page just turned. Its shown size is its unturned size with the sides swapped.
  auto like_turned = apply(InsertBlankPage{0, 2});
  ASSERT_TRUE(like_turned);
  ASSERT_EQ(like_turned->doc.pages.size(), 7u);
  EXPECT_NEAR(like_turned->doc.pages[0].width, 841.89, 0.01);
  EXPECT_NEAR(like_turned->doc.pages[0].height, 595.276, 0.01);
  FPDF_PAGE page = pdfium().FPDF_LoadPage(state.documents.at("pdf_1").pdf.handle(), 0);
  // The landscape shape must come from the size alone; a copied rotation would turn the page
  // again.
  EXPECT_EQ(page_geometry(pdfium(), page).rotation, 0);
  pdfium().FPDF_ClosePage(page);
}

TEST_F(PageTools, InsertPdfOfALockedFileWithItsPassword) {
  open(four_pages);
  auto reply = apply(InsertPdfPages{2, corpus_file(locked).string(), "openpassword"});
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->doc.pages.size(), 5u);
  EXPECT_EQ(reply->note, "Added 1 page from libreoffice-writer-password.pdf.");
  fs::path out = save("inserted.pdf");
  auto info = testing::run_command("qpdf --show-encryption " + testing::quoted(out));
  // Pages taken from an encrypted PDF must not make the receiving one encrypted.
  EXPECT_NE(info.output.find("File is not encrypted"), std::string::npos) << info.output;

  // Place 100 is clamped to the five pages there are, so these four go at the end and the text
  // finishes in 34 and then 1234.
  auto many = apply(InsertPdfPages{100, corpus_file(four_pages).string(), std::nullopt});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->note, "Added 4 pages from pdflatex-4-pages.pdf.");
  // The inserted page, whose last line is its own text, sits between the second and third.
  std::string order = footers(save("twice.pdf"));
  EXPECT_EQ(order.substr(0, 2), "12") << order;
  EXPECT_TRUE(order.ends_with("341234")) << order;
  EXPECT_NE(order.find("Lorem ipsum"), std::string::npos) << order;
}

TEST_F(PageTools, VersionsRiseForOnePageOrRenumberEveryPage) {
  Document& doc = open(four_pages);
  // Set by hand so that the expected versions do not depend on how the document was opened.
  doc.page_versions = {0, 0, 0, 0};
  auto turned = apply(RotatePage{1, 1});
  ASSERT_TRUE(turned);
  EXPECT_EQ(versions_of(*turned), (std::vector<uint32_t>{0, 1, 0, 0}));
  // Uneven on purpose: the highest is 2, so after the deletion each remaining page must get 3, a
  // number none of them had.
  doc.page_versions = {0, 2, 1, 0};
  auto deleted = apply(DeletePage{3});
  ASSERT_TRUE(deleted);
  EXPECT_EQ(versions_of(*deleted), (std::vector<uint32_t>{3, 3, 3}));
  auto moved = apply(MovePage{0, 2});
  ASSERT_TRUE(moved);
  EXPECT_EQ(versions_of(*moved), (std::vector<uint32_t>{4, 4, 4}));
  auto blank = apply(InsertBlankPage{0, 0});
  ASSERT_TRUE(blank);
  EXPECT_EQ(versions_of(*blank), (std::vector<uint32_t>{5, 5, 5, 5}));
  // One edit and one undo step per call, even when every version changed.
  EXPECT_EQ(blank->doc.edits, 4u);
  EXPECT_EQ(doc.undo.steps.size(), 4u);
}

}  // namespace
}  // namespace pdf_engine
