#include "replace/page_letters_store.hpp"

#include <gtest/gtest.h>

#include "editor/marks.hpp"
#include "editor/page_tools.hpp"
#include "testing/ocr_test_pages.hpp"
#include "replace/replace_test_pages.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::HighlightMark;
using app_core::Placement;
using app_core::Rect;

class PageLettersStore : public EngineTest {
 protected:
  fs::path cache = fs::path(FOLVANE_OCR_TEST_CACHE);
};

TEST_F(PageLettersStore, CutOnceFromAScannedPageSharedAndCutAgainAfterAMark) {
  const fs::path scan =
      scanned_pdf(corpus("002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf"), 1, 300, cache);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");
  auto first = page_letters_for(pdfium(), document, 0);
  ASSERT_TRUE(first) << error_text(first.error());
  const PageLetters& letters = **first;
  EXPECT_NEAR(letters.scale, 4.0f, 0.01f);  // a whole number of pixels across the page
  ASSERT_GT(letters.letters.size(), 200u);
  std::size_t lower_e = 0;
  for (const PageLetter& letter : letters.letters) {
    ASSERT_EQ(letter.coverage.size(), letter.width * letter.height);
    EXPECT_GE(letter.ascent, 1u);
    EXPECT_LE(letter.ink_height, letter.height);
    EXPECT_LT(luminance(letter.colour[0], letter.colour[1], letter.colour[2]), 100u) << "black print";
    lower_e += letter.character == U'e';
  }
  EXPECT_GT(lower_e, 10u);

  // The second replacement on the page reads nothing again.
  auto second = page_letters_for(pdfium(), document, 0);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->get(), first->get());

  // A mark on the page changes its picture: its letters are cut again.
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{300, 300, 400, 400}}, HighlightMark{"#ffe066"}));
  EXPECT_FALSE(document.page_letters.contains(0));
  auto third = page_letters_for(pdfium(), document, 0);
  ASSERT_TRUE(third);
  EXPECT_NE(third->get(), first->get());
  EXPECT_EQ(document.page_letters.at(0).get(), third->get());
}

TEST_F(PageLettersStore, AFailureStoresNothingAndAPageWithoutTextHasNoLetters) {
  const fs::path file = write_pdf(dir.path, "blank.pdf", pdf_with_content(""));
  Document& document = open_test_document(state, "pdf_1", file, dir.path / "undo");
  auto outside = page_letters_for(pdfium(), document, 3);
  EXPECT_FALSE(outside);
  EXPECT_TRUE(document.page_letters.empty());
  auto blank = page_letters_for(pdfium(), document, 0);
  ASSERT_TRUE(blank) << error_text(blank.error());
  EXPECT_TRUE((*blank)->letters.empty());
  EXPECT_TRUE(document.page_letters.contains(0));
}

// Which pages' letters are kept as the document changes. The letters are stand-ins: only the
// bookkeeping is under test.
class PageLettersKept : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    const fs::path file = write_pdf(dir.path, "three.pdf", pdf_with_content(""));
    document = &open_test_document(state, "pdf_1", file, dir.path / "undo");
    ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::InsertBlankPage{1, 0}));
    ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::InsertBlankPage{2, 0}));
  }
  void store_every_page() {
    for (std::uint32_t page = 0; page < 3; ++page) {
      document->page_letters[page] = std::make_shared<const PageLetters>();
    }
  }
  std::vector<std::uint32_t> kept() const {
    std::vector<std::uint32_t> pages;
    for (const auto& [page, letters] : document->page_letters) pages.push_back(page);
    return pages;
  }
  void mark(std::uint32_t page) {
    ASSERT_TRUE(add_mark(state, "pdf_1", Placement{page, Rect{300, 300, 400, 400}}, HighlightMark{"#ffe066"}));
  }
  void undo() { ASSERT_TRUE(undo_last_step(state, "pdf_1")); }

  Document* document = nullptr;
};

TEST_F(PageLettersKept, AChangedPageLosesItsOwnLettersAndPageToolsLoseAll) {
  store_every_page();
  mark(1);
  EXPECT_EQ(kept(), (std::vector<std::uint32_t>{0, 2}));
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::RotatePage{0, 1}));
  EXPECT_EQ(kept(), (std::vector<std::uint32_t>{2}));
  store_every_page();
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::MovePage{0, 2}));
  EXPECT_TRUE(kept().empty());
  store_every_page();
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::DeletePage{1}));
  EXPECT_TRUE(kept().empty());
}

TEST_F(PageLettersKept, UndoKeepsThemUnlessItBringsBackAnotherOrderOfPages) {
  // Undoing a mark made after the pages were last moved leaves every page as it was placed.
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", app_core::MovePage{0, 2}));
  store_every_page();
  mark(1);
  store_every_page();
  undo();
  EXPECT_EQ(kept(), (std::vector<std::uint32_t>{0, 1, 2}));
  // Undoing the move puts other pages under these indices: letters from there would be wrong.
  undo();
  EXPECT_TRUE(kept().empty());
  // And undoing the blank page inserted before it likewise, even after letters were cut again.
  store_every_page();
  undo();
  EXPECT_TRUE(kept().empty());
  // A replacement's roll-back leaves them.
  store_every_page();
  EXPECT_TRUE(replace_document_bytes(state.documents, "pdf_1", document_bytes(*document)));
  EXPECT_EQ(kept(), (std::vector<std::uint32_t>{0, 1, 2}));
}

}  // namespace
}  // namespace pdf_engine::testing
