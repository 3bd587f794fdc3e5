// Cutting a text object in two at a character: both parts together draw exactly what the object
// drew (gaps, character and word spacing, horizontal scaling, a turned matrix), each part reads
// its own characters, and a cut that cannot be made changes nothing.
#include <string>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

// A row placed by gaps as groff and pdfTeX write it; one show spaced by Tc, Tw and Tz as
// Ghostscript writes a justified row; a turned one; and one that only clips.
const char kContent[] =
    "BT /F1 12 Tf 40 500 Td [(Flyers)-2005(1,204.00)-1500(77)] TJ ET\n"
    "BT /F1 14 Tf 0.4 Tc 17.5 Tw 90 Tz 40 420 Td (Gadgets 980 1120) Tj ET\n"
    "BT /F1 12 Tf 0.866 0.5 -0.5 0.866 60 250 Tm [(Total)-3000(12)80(34)] TJ ET\n"
    "BT /F1 12 Tf 7 Tr 40 100 Td (Clip words) Tj ET\n";

std::vector<unsigned char> rows_pdf() { return helvetica_page_pdf(kContent); }

// Pixels whose red, green or blue differ by more than 40.
size_t pixels_apart(const Picture& a, const Picture& b) {
  size_t count = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    count += std::abs(a.rgb[i] - b.rgb[i]) > 40 || std::abs(a.rgb[i + 1] - b.rgb[i + 1]) > 40 ||
             std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 40;
  return count;
}

TEST_F(LibraryTest, ATextObjectCutInTwoDrawsAndReadsAsBefore) {
  struct Case {
    int object;
    int at;  // UTF-16 units of the object's text
    std::u16string first, rest;
  };
  const std::vector<Case> cases = {
      {0, 7, u"Flyers", u"1,204.00 77"},  // after the space a gap reads as
      {0, 6, u"Flyers", u"1,204.00 77"},  // before it: the same cut
      {0, 16, u"Flyers 1,204.00", u"77"},
      {0, 2, u"Fl", u"yers 1,204.00 77"},
      {1, 8, u"Gadgets ", u"980 1120"},   // a space glyph stays with the words before it
      {1, 12, u"Gadgets 980 ", u"1120"},
      {2, 6, u"Total", u"1234"},          // a kern is no space
  };
  LoadedDocument original(rows_pdf());
  ASSERT_NE(original.doc, nullptr);
  LoadedPage original_page(original.doc, 0);
  const Picture expected = render_page(original_page.page, 840, 1190);

  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.object) + " at " + std::to_string(c.at));
    LoadedDocument document(rows_pdf());
    {
      LoadedPage page(document.doc, 0);
      FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.page, c.object);
      FPDF_PAGEOBJECT rest = FolvaneTextObj_SplitAt(object, c.at);
      ASSERT_NE(rest, nullptr);
      ASSERT_TRUE(FPDFPage_InsertObjectAtIndex(page.page, rest, c.object + 1));
      FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
      EXPECT_EQ(text_object_text(object, text_page), c.first);
      EXPECT_EQ(text_object_text(rest, text_page), c.rest);
      FPDFText_ClosePage(text_page);
      ASSERT_TRUE(FPDFPage_GenerateContent(page.page));
    }
    // Written, read again and drawn: the same picture.
    bool saved = false;
    LoadedDocument reread(save_to_memory(document.doc, &saved));
    ASSERT_TRUE(saved);
    ASSERT_NE(reread.doc, nullptr);
    LoadedPage page(reread.doc, 0);
    EXPECT_EQ(FPDFPage_CountObjects(page.page), 5);
    EXPECT_EQ(pixels_apart(render_page(page.page, 840, 1190), expected), 0u);
  }
}

TEST_F(LibraryTest, ACutThatCannotBeMadeChangesNothing) {
  LoadedDocument document(rows_pdf());
  LoadedPage page(document.doc, 0);
  FPDF_PAGEOBJECT row = FPDFPage_GetObject(page.page, 0);
  // Nothing on one side (the text reads "Flyers 1,204.00 77", 18 units), a clipping show, no object.
  for (int at : {0, -1, 18, 19, 400}) EXPECT_EQ(FolvaneTextObj_SplitAt(row, at), nullptr) << at;
  EXPECT_EQ(FolvaneTextObj_SplitAt(FPDFPage_GetObject(page.page, 3), 4), nullptr);
  EXPECT_EQ(FolvaneTextObj_SplitAt(nullptr, 4), nullptr);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  EXPECT_EQ(text_object_text(row, text_page), u"Flyers 1,204.00 77");
  FPDFText_ClosePage(text_page);
  EXPECT_EQ(FPDFPage_CountObjects(page.page), 4);
}

}  // namespace
}  // namespace folvane_pdf::testing
