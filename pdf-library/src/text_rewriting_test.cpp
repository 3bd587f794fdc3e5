// Setting the text of a page's own text object: what still reads the same keeps the producer's
// kerning and word gaps as written, the changed middle is kerned as the producer kerned the same
// pairs elsewhere on the page, and changing a text and changing it back gives the page back.
#include <string>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

// Helvetica (WinAnsi) lines written as a justifying producer writes them: kerned pairs, and word
// gaps of their own width in each line.
const char kContent[] =
    "BT /F1 20 Tf 40 500 Td [(W)80(ork)-310(on)-450(the)-310(w)15(or)20(ld)] TJ ET\n"
    "BT /F1 20 Tf 40 450 Td [(Y)100(our)-290(w)15(or)20(ld)-290(W)80(ork)] TJ ET\n";

std::vector<unsigned char> kerned_pdf() { return helvetica_page_pdf(kContent); }

// Sets the texts into the page's first object one after another, regenerating the page after
// each as an editor does, and gives the page's content stream as written at the end.
std::string set_texts(FPDF_DOCUMENT doc, const std::vector<std::u16string>& texts, std::u16string* read_back) {
  for (const std::u16string& text : texts) {
    LoadedPage page(doc, 0);
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.page, 0);
    EXPECT_TRUE(FPDFText_SetText(object, reinterpret_cast<const FPDF_WCHAR*>(text.c_str())));
    EXPECT_TRUE(FPDFPage_GenerateContent(page.page));
  }
  LoadedPage page(doc, 0);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  if (read_back) *read_back = text_object_text(FPDFPage_GetObject(page.page, 0), text_page);
  FPDFText_ClosePage(text_page);
  bool ok = false;
  std::vector<unsigned char> bytes = save_to_memory(doc, &ok);
  EXPECT_TRUE(ok);
  TempDir folder;
  const std::string path = folder.file("set.pdf");
  write_file(path, bytes);
  std::string content;
  EXPECT_EQ(run_command("mutool show -b " + path + " pages/1/Contents", &content), 0);
  return content;
}

TEST_F(LibraryTest, SetTextKeepsTheUnchangedStartAndEndAsWritten) {
  struct Case {
    const char* what;
    std::u16string text;
    std::string written;  // the first line's TJ as it must be written
  };
  const std::vector<Case> cases = {
      {"the same text", u"Work on the world", "[(W)80(ork)-310(on)-450(the)-310(w)15(or)20(ld)]"},
      {"one word changed", u"Work in the world", "[(W)80(ork)-310(in)-450(the)-310(w)15(or)20(ld)]"},
      // The producer kerned W-o (80) and w-o (15) elsewhere on the page: the new word gets them.
      {"a word of kerned pairs", u"Work on the wow", "[(W)80(ork)-310(on)-450(the)-310(w)15(ow)]"},
      {"a word more", u"Work on all the world", "[(W)80(ork)-310(on)"},
      {"the last word gone", u"Work on the", "[(W)80(ork)-310(on)-450(the)]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDocument document(kerned_pdf());
    ASSERT_NE(document.doc, nullptr);
    std::u16string read_back;
    const std::string content = set_texts(document.doc, {c.text}, &read_back);
    EXPECT_EQ(read_back, c.text);
    EXPECT_NE(content.find(c.written), std::string::npos) << content;
  }
}

TEST_F(LibraryTest, SetTextAndBackGivesThePageBackToThePixel) {
  LoadedDocument original(kerned_pdf());
  LoadedDocument changed(kerned_pdf());
  ASSERT_NE(original.doc, nullptr);
  ASSERT_NE(changed.doc, nullptr);
  std::u16string read_back;
  // Reversing the last word loses its kerning; writing it back finds the producer's again.
  const std::string content = set_texts(changed.doc, {u"Work on the dlrow", u"Work on the world"}, &read_back);
  EXPECT_EQ(read_back, u"Work on the world");
  EXPECT_NE(content.find("[(W)80(ork)-310(on)-450(the)-310(w)15(or)20(ld)]"), std::string::npos) << content;

  LoadedPage before(original.doc, 0), after(changed.doc, 0);
  const Picture a = render_page(before.page, 840, 1190), b = render_page(after.page, 840, 1190);
  ASSERT_EQ(a.rgb.size(), b.rgb.size());
  EXPECT_TRUE(a.rgb == b.rgb);
}

// groff's gropdf gives its fonts a ToUnicode map of the ligatures alone; every other code reads
// through the encoding's glyph names, and setting a text must write those codes too.
TEST_F(LibraryTest, SetTextWritesCodesAToUnicodeMapLeavesToTheEncoding) {
  const std::string content = "BT /F1 20 Tf 40 500 Td (Waf\213les 12.50) Tj ET";
  const std::string to_unicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Ligatures def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 beginbfrange <008b> <008b> [<00660066>] endbfrange endcmap end end";
  LoadedDocument document(make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /ToUnicode 6 0 R "
       "/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [139 /ff] >> >>",
       "<< /Length " + std::to_string(to_unicode.size()) + " >>\nstream\n" + to_unicode + "\nendstream"}));
  ASSERT_NE(document.doc, nullptr);
  std::u16string read_back;
  const std::string written = set_texts(document.doc, {u"Waffles 11,204.00"}, &read_back);
  EXPECT_EQ(read_back, u"Waffles 11,204.00");
  EXPECT_NE(written.find("11,204.00"), std::string::npos) << written;
}

std::vector<unsigned char> helvetica_page(const std::string& content) {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// pdfTeX writes a thin space (1/6 em) as a TJ gap: "9\,480" and "0.75\,mm". Such a gap, a
// justified word gap or a move between words is no kern: a new number written in the same font
// gets no gap between its digits, and neither does a pair the page never showed.
TEST_F(LibraryTest, SetTextLearnsKernsOnlyFromGapsNarrowerThanAThinSpace) {
  const std::string content =
      "BT /F1 10 Tf 40 500 Td [(Cost)-333(9)-166.667(480)-333(for)-333(0.7)-166.667(mm)-333(T)120(o)] TJ ET\n";
  struct Case {
    const char* what;
    std::u16string text;
    std::string written;  // must appear in the TJ as written
  } cases[] = {
      // The show makes its blanks by moves, so a typed blank is a move of their size too.
      {"digits after a thin space", u"Cost 8 940 To", "(8)-333(940)"},
      {"the digit before a thin space", u"Cost 0.73 To", "(0.73)"},
      {"a kern the page showed", u"Cost Tom To", "(T)120(om)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDocument document(helvetica_page(content));
    ASSERT_NE(document.doc, nullptr);
    std::u16string read_back;
    const std::string written = set_texts(document.doc, {c.text}, &read_back);
    EXPECT_EQ(read_back, c.text);
    EXPECT_NE(written.find(c.written), std::string::npos) << written;
  }
}

// What setting a text learns from the page's other shows in its font is the page as it stands
// at that change, however much of it was learned at an earlier one.
TEST_F(LibraryTest, SetTextLearnsFromThePageAsItStandsAtEachChange) {
  // A word alone in its object goes by the other shows of its font: here blanks made by moves.
  LoadedDocument document(helvetica_page("BT /F1 10 Tf 40 500 Td (One) Tj ET\n"
                                         "BT /F1 10 Tf 40 450 Td [(Cost)-333(for)-333(two)] TJ ET\n"));
  ASSERT_NE(document.doc, nullptr);
  LoadedPage page(document.doc, 0);
  FPDF_PAGEOBJECT one = FPDFPage_GetObject(page.page, 0), other = FPDFPage_GetObject(page.page, 1);
  auto written = [&]() {
    EXPECT_TRUE(FPDFPage_GenerateContent(page.page));
    TempDir folder;
    write_file(folder.file("set.pdf"), save_to_memory(document.doc));
    std::string content;
    EXPECT_EQ(run_command("mutool show -b " + folder.file("set.pdf") + " pages/1/Contents", &content), 0);
    return content;
  };
  const std::u16string first = u"a b", again = u"c d";
  ASSERT_TRUE(FPDFText_SetText(one, reinterpret_cast<const FPDF_WCHAR*>(first.c_str())));
  std::string content = written();
  EXPECT_NE(content.find("(a)-333(b)"), std::string::npos) << content;
  // A word alone again, and the show of moves gone: nothing on the page makes blanks by moves
  // any more, and the font's blank is used.
  const std::u16string word = u"One";
  ASSERT_TRUE(FPDFText_SetText(one, reinterpret_cast<const FPDF_WCHAR*>(word.c_str())));
  ASSERT_TRUE(FPDFPage_RemoveObject(page.page, other));
  FPDFPageObj_Destroy(other);
  ASSERT_TRUE(FPDFText_SetText(one, reinterpret_cast<const FPDF_WCHAR*>(again.c_str())));
  content = written();
  EXPECT_NE(content.find("(c d)"), std::string::npos) << content;
}

double object_width(FPDF_PAGEOBJECT object) {
  float left = 0, bottom = 0, right = 0, top = 0;
  EXPECT_TRUE(FPDFPageObj_GetBounds(object, &left, &bottom, &right, &top));
  return right - left;
}

// Ghostscript spaces groff's justified lines by a letter and word spacing of each show's own
// (Tc, Tw). The spacing reads back as written, and text set with another spacing places its new
// glyphs by that spacing, while PDFium's own call keeps the object's.
TEST_F(LibraryTest, TextSetWithASpacingPlacesItsNewGlyphsByThatSpacing) {
  // The same show with and without a spacing of its own, and one unspaced for measuring.
  const std::string content =
      "BT /F1 10 Tf 2.5 Tc 1.5 Tw 40 500 Td (ww) Tj ET\n"
      "BT /F1 10 Tf 0 Tc 0 Tw 40 450 Td (ww) Tj ET\n";
  struct Case {
    const char* what;
    float letter, word;  // the spacing asked for
    int extra_letters, extra_words;  // of the spaced object's, the new text shows in its width
  } cases[] = {
      {"unspaced", 0, 0, 0, 0},
      {"the object's own", 2.5f, 1.5f, 1, 1},
  };
  const std::u16string text = u"low water. By";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDocument document(helvetica_page(content));
    ASSERT_NE(document.doc, nullptr);
    LoadedPage page(document.doc, 0);
    FPDF_PAGEOBJECT spaced = FPDFPage_GetObject(page.page, 0), plain = FPDFPage_GetObject(page.page, 1);
    float letter = 0, word = 0;
    ASSERT_TRUE(FolvaneTextObj_GetSpacing(spaced, &letter, &word));
    EXPECT_EQ(letter, 2.5f);
    EXPECT_EQ(word, 1.5f);
    ASSERT_TRUE(FolvaneText_SetTextSpaced(spaced, reinterpret_cast<const FPDF_WCHAR*>(text.c_str()), c.letter, c.word));
    ASSERT_TRUE(FPDFText_SetText(plain, reinterpret_cast<const FPDF_WCHAR*>(text.c_str())));
    // 13 glyphs: 12 letter spacings inside the ink, 2 blanks.
    const double expected = object_width(plain) + 12 * 2.5 * c.extra_letters + 2 * 1.5 * c.extra_words;
    EXPECT_NEAR(object_width(spaced), expected, 0.02);
  }
}

// Text with a character the font cannot draw is refused whole by the spaced call, so its caller
// can take another font; PDFium's own call writes code 0 there and reports success.
TEST_F(LibraryTest, SpacedTextTheFontCannotDrawLeavesTheObjectAsItWas) {
  LoadedDocument document(helvetica_page("BT /F1 10 Tf 40 500 Td (Total) Tj ET\n"));
  ASSERT_NE(document.doc, nullptr);
  LoadedPage page(document.doc, 0);
  FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.page, 0);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  const std::u16string lacking = u"Total \u2603";
  EXPECT_FALSE(FolvaneText_SetTextSpaced(object, reinterpret_cast<const FPDF_WCHAR*>(lacking.c_str()), 0, 0));
  EXPECT_EQ(text_object_text(object, text_page), u"Total");
  EXPECT_TRUE(FPDFText_SetText(object, reinterpret_cast<const FPDF_WCHAR*>(lacking.c_str())));
  EXPECT_NE(text_object_text(object, text_page), u"Total");
  FPDFText_ClosePage(text_page);
}

}  // namespace
}  // namespace folvane_pdf::testing
