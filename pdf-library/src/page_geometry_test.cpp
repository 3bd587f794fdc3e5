/*
 * Checks the page geometry calls on one-page PDFs built from dictionary text. A table covers size,
 * rotation and boxes together; the other tests cover raw corner order, changing the rotation
 * through an open handle, and null handles.
 */
#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using PageGeometry = LibraryTest;

// page_keys go on the page itself and pages_keys on its parent node, which is how inheritance is
// tested. crop is compared only when has_crop is set.
struct GeometryCase {
  const char* name;
  std::string page_keys;
  std::string pages_keys;
  float width, height;
  int rotation;
  bool has_crop;
  float crop[4];
};

TEST_F(PageGeometry, SizeAsShownRotationAndBoxes) {
  // The inherited case has a crop of 280 x 360, shown as 360 x 280 after three quarter turns. In
  // the last case the shown size is clipped to the media box, yet the crop box is still returned
  // as written.
  const GeometryCase cases[] = {
      {"letter", "/MediaBox [0 0 612 792]", "", 612, 792, 0, false, {}},
      {"crop box", "/MediaBox [0 0 612 792] /CropBox [36 36 576 756]", "", 540, 720, 0, true, {36, 36, 576, 756}},
      {"swapped corners", "/MediaBox [612 792 0 0]", "", 612, 792, 0, false, {}},
      {"quarter turn", "/MediaBox [0 0 612 792] /Rotate 90", "", 792, 612, 1, false, {}},
      {"negative turn", "/MediaBox [0 0 612 792] /Rotate -90", "", 792, 612, 3, false, {}},
      {"half turn", "/MediaBox [0 0 612 792] /Rotate 180", "", 612, 792, 2, false, {}},
      {"inherited boxes", "", "/MediaBox [0 0 300 400] /CropBox [10 20 290 380] /Rotate 270", 360, 280, 3, true, {10, 20, 290, 380}},
      {"crop past media", "/MediaBox [0 0 200 100] /CropBox [-50 -50 500 500]", "", 200, 100, 0, true, {-50, -50, 500, 500}},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedDocument loaded(make_single_page_pdf(c.page_keys, c.pages_keys));
    ASSERT_NE(loaded.doc, nullptr);
    LoadedPage page(loaded.doc, 0);
    ASSERT_NE(page.page, nullptr);
    EXPECT_FLOAT_EQ(FPDF_GetPageWidthF(page.page), c.width);
    EXPECT_FLOAT_EQ(FPDF_GetPageHeightF(page.page), c.height);
    EXPECT_EQ(FPDFPage_GetRotation(page.page), c.rotation);
    float l = -1, b = -1, r = -1, t = -1;
    EXPECT_TRUE(FPDFPage_GetMediaBox(page.page, &l, &b, &r, &t));
    // Reuses the media box variables: a crop box that is found overwrites all four before they are
    // compared.
    EXPECT_EQ(FPDFPage_GetCropBox(page.page, &l, &b, &r, &t) != 0, c.has_crop);
    if (c.has_crop) {
      EXPECT_FLOAT_EQ(l, c.crop[0]);
      EXPECT_FLOAT_EQ(b, c.crop[1]);
      EXPECT_FLOAT_EQ(r, c.crop[2]);
      EXPECT_FLOAT_EQ(t, c.crop[3]);
    }
  }
}

TEST_F(PageGeometry, MediaBoxKeepsTheFilesCornerOrder) {
  LoadedDocument loaded(make_single_page_pdf("/MediaBox [612 792 0 0]"));
  LoadedPage page(loaded.doc, 0);
  float l, b, r, t;
  ASSERT_TRUE(FPDFPage_GetMediaBox(page.page, &l, &b, &r, &t));
  // The corners come back unsorted, although the same box measures 612 x 792 in the table above.
  EXPECT_EQ(l, 612);
  EXPECT_EQ(b, 792);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(t, 0);
}

TEST_F(PageGeometry, SettingRotationTurnsTheShownSize) {
  LoadedDocument loaded(make_single_page_pdf("/MediaBox [0 0 612 792]"));
  LoadedPage page(loaded.doc, 0);
  // Starting from 1 makes the later call with 7 telling: a reset would give 0 and wrapping by four
  // would give 3.
  FPDFPage_SetRotation(page.page, 1);
  EXPECT_EQ(FPDFPage_GetRotation(page.page), 1);
  EXPECT_FLOAT_EQ(FPDF_GetPageWidthF(page.page), 792);
  FPDFPage_SetRotation(page.page, 7);  // out of range: ignored
  EXPECT_EQ(FPDFPage_GetRotation(page.page), 1);
  FPDFPage_SetRotation(page.page, 0);
  EXPECT_FLOAT_EQ(FPDF_GetPageWidthF(page.page), 612);
}

TEST_F(PageGeometry, NullHandlesAnswerQuietly) {
  // Left unset because a null handle returns before any output is written.
  float l;
  EXPECT_EQ(FPDF_GetPageWidthF(nullptr), 0.0f);
  EXPECT_EQ(FPDFPage_GetRotation(nullptr), -1);
  EXPECT_FALSE(FPDFPage_GetMediaBox(nullptr, &l, &l, &l, &l));
  // Closing returns nothing, so these two calls pass simply by not crashing.
  FPDF_ClosePage(nullptr);
  FPDF_CloseDocument(nullptr);
  EXPECT_EQ(FPDF_GetPageCount(nullptr), 0);
}

}  // namespace
}  // namespace folvane_pdf::testing
