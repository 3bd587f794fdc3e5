// Pages by index through the page map: the same pages and sizes as loading each page, kept
// current through every page tool, and trees that cannot be mapped answered as before.
#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using PageMap = LibraryTest;

struct Size {
  float width, height;
  bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << size.width << " x " << size.height;
}

// Every page's size by index, checked against the size of the page loaded by the same index.
std::vector<Size> sizes_by_index(FPDF_DOCUMENT doc) {
  std::vector<Size> sizes;
  const int count = FPDF_GetPageCount(doc);
  for (int i = 0; i < count; ++i) {
    FS_SIZEF size{};
    EXPECT_TRUE(FPDF_GetPageSizeByIndexF(doc, i, &size)) << "page " << i;
    LoadedPage page(doc, i);
    EXPECT_NE(page.page, nullptr) << "page " << i;
    if (page.page != nullptr) {
      EXPECT_EQ((Size{FPDF_GetPageWidthF(page.page), FPDF_GetPageHeightF(page.page)}), (Size{size.width, size.height}))
          << "page " << i;
    }
    sizes.push_back({size.width, size.height});
  }
  FS_SIZEF past{};
  EXPECT_FALSE(FPDF_GetPageSizeByIndexF(doc, count, &past));
  EXPECT_FALSE(FPDF_GetPageSizeByIndexF(doc, -1, &past));
  return sizes;
}

// Four pages of different sizes in a nested tree, one inheriting its box and turn.
std::vector<unsigned char> nested_tree_pdf() {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R 6 0 R 7 0 R] /Count 4 >>",
                   "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 300 400] >>",
                   "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 100 200] >>",
                   "<< /Type /Page /Parent 3 0 R /Rotate 90 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 500] /CropBox [0 0 50 60] >>"});
}

TEST_F(PageMap, PagesByIndexFollowEveryChangeOfTheTree) {
  LoadedDocument loaded(nested_tree_pdf());
  ASSERT_NE(loaded.doc, nullptr);
  const Size a{100, 200}, b{400, 300}, c{200, 100}, d{50, 60}, added{70, 80};
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{a, b, c, d}));
  // A page held open keeps its own page while others move around it.
  LoadedPage held(loaded.doc, 2);
  ASSERT_NE(held.page, nullptr);

  const int last[] = {3};
  ASSERT_TRUE(FPDF_MovePages(loaded.doc, last, 1, 0));
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{d, a, b, c}));
  FPDFPage_Delete(loaded.doc, 1);
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{d, b, c}));
  FPDF_PAGE fresh = FPDFPage_New(loaded.doc, 1, 70, 80);
  ASSERT_NE(fresh, nullptr);
  FPDF_ClosePage(fresh);
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{d, added, b, c}));

  LoadedDocument other(nested_tree_pdf());
  const int first_two[] = {0, 1};
  ASSERT_TRUE(FPDF_ImportPagesByIndex(loaded.doc, other.doc, first_two, 2, 4));
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{d, added, b, c, a, b}));
  // The held page is still page c, and it can still be turned in place.
  EXPECT_EQ((Size{FPDF_GetPageWidthF(held.page), FPDF_GetPageHeightF(held.page)}), c);
  FPDFPage_SetRotation(held.page, 1);
  EXPECT_EQ(sizes_by_index(loaded.doc), (std::vector<Size>{d, added, b, (Size{100, 200}), a, b}));

  // What was saved reopens with the same pages.
  bool saved = false;
  LoadedDocument again(save_to_memory(loaded.doc, &saved));
  ASSERT_TRUE(saved);
  EXPECT_EQ(sizes_by_index(again.doc), (std::vector<Size>{d, added, b, (Size{100, 200}), a, b}));
}

// Damaged trees (mended on opening, or walked page by page when they cannot be mapped) answer
// every index the same by size as by loading the page, and end.
TEST_F(PageMap, DamagedTreesAnswerTheSameByIndexAsByLoading) {
  const std::string page_a = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] >>";
  const std::string page_b = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>";
  const std::pair<const char*, std::string> cases[] = {
      {"count too low", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>"},
      {"count too high", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 >>"},
      {"page listed twice", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"},
      {"tree in a loop", "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R] /Count 2 >>"},
  };
  for (const auto& [name, pages] : cases) {
    SCOPED_TRACE(name);
    LoadedDocument loaded(make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", pages, page_a, page_b}));
    ASSERT_NE(loaded.doc, nullptr);
    const std::vector<Size> sizes = sizes_by_index(loaded.doc);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.front(), (Size{100, 200}));
  }
}

}  // namespace
}  // namespace folvane_pdf::testing
