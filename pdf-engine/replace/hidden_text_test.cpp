/*
 * Checks the search for invisible text on a small page written for the purpose and on a scan with
 * a recogniser's text layer. The fixture opens a PDF as a document in its state and holds page 0
 * loaded while a test compares the returned indices with expected ones. The first test settles
 * borders, visibility and object type, the second that a real text layer is found whole.
 */
#include "replace/hidden_text.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "editor/document_page.hpp"
#include "replace/page_objects.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

class HiddenText : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
    // without the library.
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }
  void TearDown() override { page.reset(); }
  FPDF_PAGE open(const std::filesystem::path& file) {
    Document& document = testing::open_test_document(state, "pdf_1", file, temp.path());
    auto loaded = load_document_page(pdfium(), document.pdf.handle(), 0);
    EXPECT_TRUE(loaded);
    page.emplace(std::move(loaded).value());
    return page->get();
  }

  // Members are destroyed in reverse order, so the page, declared last, goes before the state that
  // holds its document.
  EngineState state;
  testing::TempFolder temp;
  std::optional<LoadedPage> page;
};

TEST_F(HiddenText, InvisibleTextWhoseCentreLiesInABox) {
  const std::string content =
      "BT /F1 10 Tf 3 Tr 100 700 Td (hidden in the line) Tj ET\n"  // 0
      "BT /F1 10 Tf 0 Tr 100 680 Td (shown in the line) Tj ET\n"   // 1: visible
      "BT /F1 10 Tf 3 Tr 100 400 Td (hidden elsewhere) Tj ET\n"    // 2: outside every box
      "BT /F1 10 Tf 3 Tr 300 680 Td (edge) Tj ET\n"                // 3
      "100 690 20 20 re f\n";                                      // 4: no text
  FPDF_PAGE p = open(testing::write_pdf(temp.path(), "hidden.pdf", testing::pdf_with_content(content)));
  ASSERT_EQ(pdfium().FPDFPage_CountObjects(p), 5);
  const auto edge = page_object_rect(pdfium(), p, 3);
  ASSERT_TRUE(edge);
  // Same formula as in the search, so a box edge set to this value meets the centre exactly and
  // tests the inclusive comparison.
  const float centre_x = (edge->left + edge->right) * 0.5f;
  struct Case {
    const char* what;
    std::vector<PageRect> boxes;
    std::vector<std::size_t> found;
  };
  // Object 1 lies in the first line box too, so its absence from the results shows the render mode
  // test at work. The 0.01 is far above the float spacing near 300, about 0.00003, so it is not
  // rounded away.
  const Case cases[] = {
      {"a line box and a box ending on a centre", {{90, 670, 250, 720}, {250, 670, centre_x, 720}}, {0, 3}},
      {"a box ending just short of it", {{90, 670, 250, 720}, {250, 670, centre_x - 0.01f, 720}}, {0}},
      {"a box beginning on it", {{centre_x, 670, 400, 720}}, {3}},
      {"no boxes", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(find_hidden_text_in_boxes(pdfium(), p, c.boxes), c.found);
  }
}

TEST_F(HiddenText, EveryWordOfARecognisersTextLayer) {
  const auto scan = std::filesystem::path(FOLVANE_PRODUCER_PDF_DIR) / "tesseract" / "scan.pdf";
  ASSERT_TRUE(std::filesystem::exists(scan)) << scan;
  FPDF_PAGE p = open(scan);
  std::vector<std::size_t> text_objects;
  for (int i = 0; i < pdfium().FPDFPage_CountObjects(p); ++i) {
    if (pdfium().FPDFPageObj_GetType(pdfium().FPDFPage_GetObject(p, i)) == FPDF_PAGEOBJ_TEXT) {
      text_objects.push_back(static_cast<std::size_t>(i));
    }
  }
  // Without this, two empty lists would compare equal below and the test would prove nothing.
  ASSERT_GT(text_objects.size(), 20u);
  const std::vector<PageRect> whole_page{{-10, -10, 10000, 10000}};
  EXPECT_EQ(find_hidden_text_in_boxes(pdfium(), p, whole_page), text_objects);
  const std::vector<PageRect> margin{{0, 0, 5, 5}};
  EXPECT_TRUE(find_hidden_text_in_boxes(pdfium(), p, margin).empty());
}

}  // namespace
}  // namespace pdf_engine
