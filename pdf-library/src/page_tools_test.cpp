/*
 * Runs page insertion, deletion, moving and importing through the public C functions on real PDFs
 * and checks the outcome. Page texts taken before an edit identify the pages, so comparing them by
 * position afterwards shows where each one went. Links and outlines are checked from outside: the
 * edited document is saved to a temporary directory and read with mutool, and several tests also
 * have qpdf check the file's structure. Calls with bad arguments have to be refused.
 */
#include <cmath>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using PageTools = LibraryTest;

// Error output is merged in, so when the tool fails its message shows up in the failed
// expectation. The exit status is not looked at.
std::string tool_output(const std::string& command) {
  std::string out;
  run_command(command + " 2>&1", &out);
  return out;
}

TEST_F(PageTools, NewPageIsInsertedWhereAsked) {
  LoadedDocument loaded(corpus_path("004-pdflatex-4-pages/pdflatex-4-pages.pdf"));
  const std::vector<std::string> before = page_texts(loaded.doc);
  FPDF_PAGE page = FPDFPage_New(loaded.doc, 1, 300, 200);
  ASSERT_NE(page, nullptr);
  EXPECT_FLOAT_EQ(FPDF_GetPageWidthF(page), 300);
  EXPECT_FLOAT_EQ(FPDF_GetPageHeightF(page), 200);
  FPDF_ClosePage(page);
  const std::vector<std::string> after = page_texts(loaded.doc);
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[0], before[0]);
  // The new page has no content, so its text is empty, and the old second page has moved to index
  // 2.
  EXPECT_EQ(after[1], "");
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(FPDFPage_New(loaded.doc, 0, 0, 100), nullptr);
  EXPECT_EQ(FPDFPage_New(loaded.doc, 0, 100, NAN), nullptr);
}

TEST_F(PageTools, DeletedPageHandleIsInertButClosable) {
  LoadedDocument loaded(corpus_path("004-pdflatex-4-pages/pdflatex-4-pages.pdf"));
  const std::vector<std::string> before = page_texts(loaded.doc);
  // Both handles are opened before the deletion: one on the page that goes, one on the page that
  // then takes over its index.
  FPDF_PAGE page = FPDF_LoadPage(loaded.doc, 1);
  FPDF_PAGE other = FPDF_LoadPage(loaded.doc, 2);
  FPDFPage_Delete(loaded.doc, 1);
  EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 3);
  EXPECT_EQ(FPDF_GetPageWidthF(page), 0.0f);
  EXPECT_EQ(FPDFText_LoadPage(page), nullptr);
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(10, 10, FPDFBitmap_BGRA, nullptr, 0);
  // Nothing is asserted about the pixels; drawing a deleted page just has to return.
  FPDF_RenderPageBitmap(bitmap, page, 0, 0, 10, 10, 0, 0);
  FPDFBitmap_Destroy(bitmap);
  FPDF_ClosePage(page);
  // The handle of the following page still means that page.
  EXPECT_EQ(page_text(other), before[2]);
  FPDF_ClosePage(other);
  // Indices outside the document are ignored, so the count stays at 3.
  FPDFPage_Delete(loaded.doc, 99);
  FPDFPage_Delete(loaded.doc, -1);
  EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 3);
}

TEST_F(PageTools, MovedPagesKeepTheirObjectsAndOutlines) {
  TempDir dir;
  LoadedDocument loaded(corpus_path("006-pdflatex-outline/pdflatex-outline.pdf"));
  const std::vector<std::string> before = page_texts(loaded.doc);
  FPDF_PAGE last = FPDF_LoadPage(loaded.doc, 3);
  // The order matters: old page 3 comes first and old page 1 second, and the two left behind
  // follow in their old order.
  const int order[] = {3, 1};
  ASSERT_TRUE(FPDF_MovePages(loaded.doc, order, 2, 0));
  const std::vector<std::string> after = page_texts(loaded.doc);
  EXPECT_EQ(after, (std::vector<std::string>{before[3], before[1], before[0], before[2]}));
  // The handle was opened at index 3 and still reads the same page, now at index 0.
  EXPECT_EQ(page_text(last), before[3]);
  FPDF_ClosePage(last);

  write_file(dir.file("moved.pdf"), save_to_memory(loaded.doc));
  const std::string outline = tool_output("mutool show '" + dir.file("moved.pdf") + "' outline");
  // "Bar" pointed at the old fourth page, now the first; "Foo" at the old second, now the second.
  EXPECT_NE(outline.find("\"Bar\"\t#page=1&"), std::string::npos) << outline;
  EXPECT_NE(outline.find("\"Foo\"\t#page=2&"), std::string::npos) << outline;

  const int repeated[] = {0, 0};
  const int out_of_range[] = {4};
  EXPECT_FALSE(FPDF_MovePages(loaded.doc, repeated, 2, 0));
  EXPECT_FALSE(FPDF_MovePages(loaded.doc, out_of_range, 1, 0));
  // With 2 of 4 pages moving, 2 is the last position allowed, so 3 is refused.
  EXPECT_FALSE(FPDF_MovePages(loaded.doc, order, 2, 3));
  EXPECT_FALSE(FPDF_MovePages(loaded.doc, nullptr, 0, 0));
}

TEST_F(PageTools, DeletingAndTurningKeepOutlinesValid) {
  TempDir dir;
  LoadedDocument loaded(corpus_path("014-outlines/mistitled_outlines_example.pdf"));
  ASSERT_NE(loaded.doc, nullptr);
  {
    // The inner scope ends the use of the page before that page is deleted.
    LoadedPage page(loaded.doc, 0);
    FPDFPage_SetRotation(page.page, 1);
  }
  FPDFPage_Delete(loaded.doc, 0);
  write_file(dir.file("edited.pdf"), save_to_memory(loaded.doc));
  EXPECT_EQ(run_command("qpdf --check '" + dir.file("edited.pdf") + "' >/dev/null 2>&1"), 0);
  const std::string outline = tool_output("mutool show '" + dir.file("edited.pdf") + "' outline");
  // mutool counts pages from 1, and the number is the one after the first page has gone.
  EXPECT_NE(outline.find("\"Fifth\"\t#page=2&"), std::string::npos) << outline;
}

TEST_F(PageTools, ImportedPagesKeepTheirLinksAndContent) {
  TempDir dir;
  LoadedDocument source(corpus_path("016-libre-office-link/libre-office-link.pdf"));
  LoadedDocument target(corpus_path("004-pdflatex-4-pages/pdflatex-4-pages.pdf"));
  const std::vector<std::string> source_texts = page_texts(source.doc);
  const int pages[] = {0};
  ASSERT_TRUE(FPDF_ImportPagesByIndex(target.doc, source.doc, pages, 1, 2));
  EXPECT_EQ(FPDF_GetPageCount(target.doc), 5);
  EXPECT_EQ(page_texts(target.doc)[2], source_texts[0]);
  write_file(dir.file("imported.pdf"), save_to_memory(target.doc));
  EXPECT_EQ(run_command("qpdf --check '" + dir.file("imported.pdf") + "' >/dev/null 2>&1"), 0);
  // mutool counts array items from 1, so Kids/3 is the page imported at index 2.
  const std::string links = tool_output("mutool show '" + dir.file("imported.pdf") + "' 'trailer/Root/Pages/Kids/3/Annots/1/A'");
  EXPECT_NE(links.find("/URI"), std::string::npos) << links;
  // The imported page renders like the original.
  LoadedPage original(source.doc, 0);
  LoadedPage copy(target.doc, 2);
  // A difference of exactly 0 means that not one pixel changed, so fonts and other resources must
  // have come along.
  EXPECT_EQ(mean_difference(render_page(original.page, 200, 283), render_page(copy.page, 200, 283)), 0.0);

  const int bad[] = {5};
  EXPECT_FALSE(FPDF_ImportPagesByIndex(target.doc, source.doc, bad, 1, 0));
  // Importing a document into itself is refused even though the index is valid.
  EXPECT_FALSE(FPDF_ImportPagesByIndex(target.doc, target.doc, pages, 1, 0));
}

TEST_F(PageTools, LinksBetweenImportedPagesFollowThem) {
  TempDir dir;
  LoadedDocument source(corpus_path("006-pdflatex-outline/pdflatex-outline.pdf"));
  FPDF_DOCUMENT target = FPDF_CreateNewDocument();
  // A null list takes all four pages, so every page that a link can lead to is imported as well.
  ASSERT_TRUE(FPDF_ImportPagesByIndex(target, source.doc, nullptr, 0, 0));
  EXPECT_EQ(FPDF_GetPageCount(target), 4);
  write_file(dir.file("all.pdf"), save_to_memory(target));
  FPDF_CloseDocument(target);
  EXPECT_EQ(run_command("qpdf --check '" + dir.file("all.pdf") + "' >/dev/null 2>&1"), 0);
  // The table of contents on page 1 links to pages 2 to 4 of the new file.
  const std::string links = tool_output("mutool show '" + dir.file("all.pdf") + "' 'trailer/Root/Pages/Kids/1/Annots/1'");
  EXPECT_EQ(links.find("null"), std::string::npos) << links;
}

}  // namespace
}  // namespace folvane_pdf::testing
