#include "replace/page_objects.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/document_page.hpp"
#include "editor/save_document.hpp"
#include "replace/object_colours.hpp"
#include "replace/paper_cover.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

// A page with four filled squares, object i from x = 100 i to 100 i + 50, in the colours given
// as content operators.
std::string squares_pdf(const std::array<std::string, 4>& colours) {
  std::string content;
  for (int i = 0; i < 4; ++i) {
    content += "q " + colours[i] + " " + std::to_string(100 * i) + " 500 50 50 re f Q\n";
  }
  return testing::pdf_with_content(content, "/ColorSpace << /Spot [/Separation /Gold /DeviceCMYK "
                                            "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 0.2 1 0] /N 1 >>] >>");
}

class PageObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }
  FPDF_PAGE open(const std::string& pdf) {
    auto file = testing::write_pdf(temp.path(), "page.pdf", pdf);
    Document& doc = testing::open_test_document(state, "pdf_1", file, temp.path());
    auto loaded = load_document_page(pdfium(), doc.pdf.handle(), 0);
    EXPECT_TRUE(loaded);
    page.emplace(std::move(loaded).value());
    return page->get();
  }
  // The left edges of the page's objects in drawing order.
  std::vector<int> lefts() {
    std::vector<int> out;
    for (int i = 0; i < pdfium().FPDFPage_CountObjects(page->get()); ++i) {
      out.push_back(static_cast<int>(std::lround(page_object_rect(pdfium(), page->get(), i)->left)));
    }
    return out;
  }
  FPDF_PAGEOBJECT new_square(float left) {
    FPDF_PAGEOBJECT path = pdfium().FPDFPageObj_CreateNewPath(left, 0);
    pdfium().FPDFPath_LineTo(path, left + 10, 0);
    pdfium().FPDFPath_LineTo(path, left + 10, 10);
    pdfium().FPDFPath_Close(path);
    pdfium().FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
    return path;
  }

  EngineState state;
  testing::TempFolder temp;
  std::optional<LoadedPage> page;
};

TEST_F(PageObjects, RectsAreOrderedAndShiftsMoveOnlySideways) {
  FPDF_PAGE p = open(squares_pdf({"0 g", "0 g", "0 g", "0 g"}));
  auto rect = page_object_rect(pdfium(), p, 1);
  ASSERT_TRUE(rect);
  EXPECT_FLOAT_EQ(rect->left, 100);
  EXPECT_FLOAT_EQ(rect->bottom, 500);
  EXPECT_FLOAT_EQ(rect->right, 150);
  EXPECT_FLOAT_EQ(rect->top, 550);
  ASSERT_TRUE(shift_page_object(pdfium(), p, 1, -12.5f));
  rect = page_object_rect(pdfium(), p, 1);
  EXPECT_FLOAT_EQ(rect->left, 87.5f);
  EXPECT_FLOAT_EQ(rect->bottom, 500);
  for (int bad : {-1, 4, 99}) {
    EXPECT_FALSE(page_object_rect(pdfium(), p, bad)) << bad;
    EXPECT_FALSE(shift_page_object(pdfium(), p, bad, 3)) << bad;
  }
  EXPECT_EQ(lefts(), (std::vector<int>{0, 88, 200, 300}));  // nothing else moved
}

TEST_F(PageObjects, RemovingByLoadedIndicesAndPuttingNewObjectsInTheirSlots) {
  struct Case {
    const char* name;
    std::vector<size_t> removal;
    std::vector<size_t> slots;  // one new square per slot, at x = 1000 + 10 k
    std::vector<int> lefts;
  } cases[] = {
      // The second square's text was set in a new font: the new object takes its place, and an
      // extra line follows it directly.
      {"replaced and an extra line", {1}, {1, 2}, {0, 1000, 1010, 200, 300}},
      // Duplicates in the removal list count once; the last slot lies past the end.
      {"several removed", {3, 1, 1, 2}, {1, 4}, {0, 1000, 1010}},
      {"first object replaced", {0}, {0}, {1000, 100, 200, 300}},
      {"nothing new", {2}, {}, {0, 100, 300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page.reset();
    state.documents.clear();
    FPDF_PAGE p = open(squares_pdf({"0 g", "0 g", "0 g", "0 g"}));
    for (size_t k = 0; k < c.slots.size(); ++k) pdfium().FPDFPage_InsertObject(p, new_square(1000 + 10.0f * k));
    ASSERT_TRUE(remove_objects(pdfium(), p, c.removal));
    ASSERT_TRUE(restore_drawing_order(pdfium(), p, c.slots, c.removal));
    EXPECT_EQ(lefts(), c.lefts);
  }
}

TEST_F(PageObjects, RemovingAnIndexThePageLacksFails) {
  FPDF_PAGE p = open(squares_pdf({"0 g", "0 g", "0 g", "0 g"}));
  EXPECT_FALSE(remove_objects(pdfium(), p, {2, 4}));
}

TEST_F(PageObjects, ColoursSetAgainKeepTheirOwnColourSpaces) {
  FPDF_PAGE p = open(squares_pdf({"0.1 0.6 0.2 0.05 k", "0.4 g", "/Spot cs 0.7 scn", "0.2 0.3 0.9 rg"}));
  std::vector<std::array<unsigned, 4>> before;
  for (int i = 0; i < 4; ++i) {
    std::array<unsigned, 4> c{};
    ASSERT_TRUE(pdfium().FPDFPageObj_GetFillColor(pdfium().FPDFPage_GetObject(p, i), &c[0], &c[1], &c[2], &c[3]));
    before.push_back(c);
  }
  reapply_object_colours(pdfium(), p);
  ASSERT_TRUE(pdfium().FPDFPage_GenerateContent(p));
  for (int i = 0; i < 4; ++i) {
    std::array<unsigned, 4> c{};
    ASSERT_TRUE(pdfium().FPDFPageObj_GetFillColor(pdfium().FPDFPage_GetObject(p, i), &c[0], &c[1], &c[2], &c[3]));
    EXPECT_EQ(c, before[i]) << i;
  }
  page.reset();
  // The written content still speaks CMYK, grey and the spot colour.
  const auto file = temp / "saved.pdf";
  ASSERT_TRUE(save_document(state, "pdf_1", file));
  const auto qdf = temp / "qdf.pdf";
  testing::run_command("qpdf --qdf --object-streams=disable " + testing::quoted(file) + " " + testing::quoted(qdf));
  const std::string content = testing::run_command("cat " + testing::quoted(qdf)).output;
  EXPECT_NE(content.find("0.1 0.6 0.2 0.05 k"), std::string::npos) << content;
  EXPECT_NE(content.find("0.4 g"), std::string::npos);
  EXPECT_NE(content.find("0.7 scn"), std::string::npos);
  EXPECT_NE(content.find("0.2 0.3 0.9 rg"), std::string::npos);
}

// A page nested too deep for the library to take objects: a cover put on it must be refused, not
// answered as placed while the page drops it (and the path is never freed).
TEST_F(PageObjects, ACoverOnAPageThatTakesNoObjectIsRefused) {
  std::string content;
  for (int i = 0; i < 600; ++i) content += "q ";
  content += "0 0 10 10 re f ";
  for (int i = 0; i < 600; ++i) content += "Q ";
  FPDF_PAGE deep = open(testing::pdf_with_content(content));
  EXPECT_FALSE(cover_rect(pdfium(), deep, PageRect{10, 10, 50, 30}, {255, 255, 255, 255}));
}

}  // namespace
}  // namespace pdf_engine
