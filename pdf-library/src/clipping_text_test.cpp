// Text shown only as a clip (render modes 4-7) as the last thing on a page: the clip it makes
// belongs to no object drawn after it. A mark or a line of text added after it must be drawn
// whole, and the page written again must draw the same. (AddressSanitizer builds watch the
// writer read the clip, which once outlived the parse that made it.)
#include <string>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

// A red square from (x, y), size s, as the engine's marks are built.
FPDF_PAGEOBJECT red_square(float x, float y, float s) {
  FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(x, y);
  EXPECT_TRUE(FPDFPageObj_SetFillColor(path, 255, 0, 0, 255));
  EXPECT_TRUE(FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0));
  EXPECT_TRUE(FPDFPath_LineTo(path, x, y + s));
  EXPECT_TRUE(FPDFPath_LineTo(path, x + s, y + s));
  EXPECT_TRUE(FPDFPath_LineTo(path, x + s, y));
  EXPECT_TRUE(FPDFPath_Close(path));
  return path;
}

// Black words in a standard font, as new text is added.
FPDF_PAGEOBJECT black_words(FPDF_DOCUMENT doc, float x, float y) {
  FPDF_FONT font = FPDFText_LoadStandardFont(doc, "Helvetica");
  EXPECT_NE(font, nullptr);
  FPDF_PAGEOBJECT text = FPDFPageObj_CreateTextObj(doc, font, 24);
  FPDFFont_Close(font);  // the object keeps what it needs
  const std::u16string words = u"Added";
  EXPECT_TRUE(FPDFText_SetText(text, reinterpret_cast<const FPDF_WCHAR*>(words.c_str())));
  FPDFPageObj_Transform(text, 1, 0, 0, 1, x, y);
  return text;
}

bool is_red(const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

TEST_F(LibraryTest, WhatIsAddedAfterClippingTextThatEndsThePageIsDrawnWhole) {
  // The page is 420 by 595 points, drawn at 1 pixel a point; the clip is one small "A" near the
  // lower-left corner, far from what is added.
  for (const char* mode : {"7", "4", "5", "6"}) {
    SCOPED_TRACE(std::string("render mode ") + mode);
    LoadedDocument document(helvetica_page_pdf(std::string("BT /F1 12 Tf ") + mode + " Tr 10 10 Td (A) Tj ET"));
    ASSERT_NE(document.doc, nullptr);
    {
      LoadedPage page(document.doc, 0);
      ASSERT_NE(page.page, nullptr);
      ASSERT_EQ(FPDFPage_CountObjects(page.page), 1);
      FPDFPage_InsertObject(page.page, red_square(200, 300, 100));
      FPDFPage_InsertObject(page.page, black_words(document.doc, 100, 500));
      ASSERT_TRUE(FPDFPage_GenerateContent(page.page));
    }
    bool saved = false;
    LoadedDocument reread(save_to_memory(document.doc, &saved));
    ASSERT_TRUE(saved);
    ASSERT_NE(reread.doc, nullptr);
    LoadedPage page(reread.doc, 0);
    EXPECT_EQ(FPDFPage_CountObjects(page.page), 3);
    const Picture picture = render_page(page.page, 420, 595);
    // The square's middle and its corners (y down in the picture).
    for (auto [x, y] : {std::pair{250, 245}, {203, 198}, {297, 292}})
      EXPECT_TRUE(is_red(picture.at(x, y))) << x << "," << y;
    size_t words_ink = 0;
    for (int y = 70; y < 100; ++y)
      for (int x = 100; x < 180; ++x) words_ink += picture.at(x, y)[0] < 100;
    EXPECT_GT(words_ink, 100u);
  }
}

}  // namespace
}  // namespace folvane_pdf::testing
