/*
 * Checks how a page's boxes and /Rotate entry become a PageGeometry, and how shown positions are
 * carried through it into page space. The first test writes one-page PDFs and measures them
 * through the open engine state, the second feeds handmade geometries straight to the conversions,
 * and the last pins the error sentences.
 */
#include "editor/page_geometry.hpp"

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"

namespace pdf_engine::testing {
namespace {

using PageGeometryTest = EngineTest;

TEST_F(PageGeometryTest, BoxesAndTurns) {
  struct Case {
    const char* keys;
    PageGeometry expected;
  };
  // Corners given in reverse must come out ordered. The crop box wins over the media box, so 576 -
  // 36 = 540 wide, and /Rotate 90 leaves width and height as on the unturned page.
  const Case cases[] = {
      {"/MediaBox [0 0 612 792]", {0, 0, 612, 792, 0}},
      {"/MediaBox [0 0 612 792] /CropBox [36 36 576 756]", {36, 36, 540, 720, 0}},
      {"/MediaBox [612 792 0 0]", {0, 0, 612, 792, 0}},
      {"/MediaBox [0 0 612 792] /Rotate 90", {0, 0, 612, 792, 1}},
      {"/MediaBox [0 0 612 792] /CropBox [576 756 36 36] /Rotate 270", {36, 36, 540, 720, 3}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::string id = "pdf_" + std::to_string(++n);
    write_bytes(dir.path / (id + ".pdf"), single_page_pdf(c.keys));
    ASSERT_TRUE(open_document(state, id, dir.path / (id + ".pdf"), std::nullopt));
    auto g = document_page_geometry(state, id, 0);
    ASSERT_TRUE(g) << error_text(g.error());
    EXPECT_FLOAT_EQ(g->left, c.expected.left);
    EXPECT_FLOAT_EQ(g->bottom, c.expected.bottom);
    EXPECT_FLOAT_EQ(g->width, c.expected.width);
    EXPECT_FLOAT_EQ(g->height, c.expected.height);
    EXPECT_EQ(g->rotation, c.expected.rotation);
  }
}

TEST_F(PageGeometryTest, ShownPointsIntoPageSpace) {
  const PageGeometry turned{0, 0, 612, 792, 1};
  // After one clockwise quarter, shown y counts leftwards from the right edge: 612 - 200 = 412.
  const PagePoint p = shown_to_page(turned, 100, 200);
  EXPECT_FLOAT_EQ(p.x, 412);
  EXPECT_FLOAT_EQ(p.y, 100);
  struct Case {
    std::uint8_t rotation;
    float x, y;
  };
  // Shown (10, 20) on a box at (5, 7) of 100 by 200.
  const Case cases[] = {{0, 15, 27}, {1, 85, 17}, {2, 95, 187}, {3, 25, 197}};
  for (const Case& c : cases) {
    const PagePoint q = shown_to_page(PageGeometry{5, 7, 100, 200, c.rotation}, 10, 20);
    EXPECT_FLOAT_EQ(q.x, c.x) << int(c.rotation);
    EXPECT_FLOAT_EQ(q.y, c.y) << int(c.rotation);
  }
  // Shown y 200 to 260 becomes x 412 to 352, so the edges swap and must be reordered.
  const PageRect r = shown_rect_to_page(turned, {100, 200, 150, 260});
  EXPECT_FLOAT_EQ(r.left, 352);
  EXPECT_FLOAT_EQ(r.right, 412);
  EXPECT_FLOAT_EQ(r.bottom, 100);
  EXPECT_FLOAT_EQ(r.top, 150);
}

TEST_F(PageGeometryTest, MissingDocumentAndPage) {
  auto none = document_page_geometry(state, "pdf_9", 0);
  ASSERT_FALSE(none);
  EXPECT_EQ(error_text(none.error()), "That PDF is not open any more.");
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  // Indices count from 0, sentences from 1.
  auto past = document_page_geometry(state, "pdf_1", 1);
  ASSERT_FALSE(past);
  EXPECT_EQ(error_text(past.error()), "This PDF has no page 2.");
}

}  // namespace
}  // namespace pdf_engine::testing
