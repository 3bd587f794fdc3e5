// Reading text objects through the library's C interface: their text (through ToUnicode, the
// encoding's glyph names, or the embedded program's own cmap), the length protocol, matrices,
// and the font functions on a page's fonts and on fonts added for new text.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

std::u16string object_text(FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page) {
  const unsigned long bytes = FPDFTextObj_GetText(object, text_page, nullptr, 0);
  if (bytes < 2) return {};
  std::vector<FPDF_WCHAR> buffer(bytes / 2);
  EXPECT_EQ(FPDFTextObj_GetText(object, text_page, buffer.data(), bytes), bytes);
  EXPECT_EQ(buffer.back(), 0);
  return std::u16string(buffer.begin(), buffer.end() - 1);
}

std::string base_name(FPDF_FONT font) {
  char name[128] = "unset";
  const size_t length = FPDFFont_GetBaseFontName(font, name, sizeof name);
  return length > 0 ? std::string(name) : "failed";
}

std::string family_name(FPDF_FONT font) {
  char name[128] = "unset";
  FPDFFont_GetFamilyName(font, name, sizeof name);
  return name;
}

// Helvetica (standard, with a descriptor that says bold and serif), a subset-named font mapping
// 0xA0 to a no-break space, and an Identity-H font whose codes are glyph ids of an embedded
// TrueType program without any ToUnicode.
std::vector<unsigned char> three_font_pdf(const std::string& program, const std::string& glyph_codes) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "2 beginbfrange <20> <7E> <0020> <A0> <A0> <00A0> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string content =
      "BT /F1 12 Tf 72 700 Td [(Hello) -250 (world) -100 (!)] TJ ET\n"
      "q BT /F2 10 Tf 200 Tz 4 Ts 2 Tr 72 650 Td (foo\\240bar) Tj ET Q\n"
      "BT /F3 20 Tf 72 600 Td <" + glyph_codes + "> Tj ET\n"
      "0 0 1 rg 10 10 50 50 re f\n";
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 9 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FontDescriptor 8 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Courier /Encoding /WinAnsiEncoding /ToUnicode 7 0 R >>",
      "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream",
      "<< /Type /FontDescriptor /FontName /Helvetica /Flags 262178 /FontWeight 700 /FontBBox [0 0 1 1] "
      "/ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /XYZABC+DejaVuSans /Encoding /Identity-H /DescendantFonts [10 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /XYZABC+DejaVuSans /CIDToGIDMap /Identity "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 600 /FontDescriptor 11 0 R >>",
      "<< /Type /FontDescriptor /FontName /XYZABC+DejaVuSans /Flags 32 /FontBBox [0 0 1 1] /ItalicAngle 0 "
      "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 12 0 R >>",
      "<< /Length " + std::to_string(program.size()) + " >>\nstream\n" + program + "\nendstream",
  });
}

class TextReading : public LibraryTest {};

TEST_F(TextReading, TextFontsAndMatricesOfAPage) {
  const char* ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<unsigned char> bytes = read_file(ttf);
  ASSERT_FALSE(bytes.empty()) << ttf;
  // The glyph ids of "Qé" in the program, as two-byte codes.
  FT_Library freetype = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&freetype);
  ASSERT_EQ(FT_New_Face(freetype, ttf, 0, &face), 0);
  char codes[16];
  std::snprintf(codes, sizeof codes, "%04X%04X", FT_Get_Char_Index(face, 'Q'), FT_Get_Char_Index(face, 0xE9));
  FT_Done_Face(face);
  FT_Done_FreeType(freetype);

  LoadedDocument document(three_font_pdf(std::string(bytes.begin(), bytes.end()), codes));
  ASSERT_NE(document.doc, nullptr);
  LoadedPage page(document.doc, 0);
  ASSERT_EQ(FPDFPage_CountObjects(page.page), 4);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  FPDF_PAGEOBJECT hello = FPDFPage_GetObject(page.page, 0);
  FPDF_PAGEOBJECT nbsp = FPDFPage_GetObject(page.page, 1);
  FPDF_PAGEOBJECT glyphs = FPDFPage_GetObject(page.page, 2);
  FPDF_PAGEOBJECT path = FPDFPage_GetObject(page.page, 3);

  EXPECT_EQ(object_text(hello, text_page), u"Hello world!");
  EXPECT_EQ(object_text(nbsp, text_page), u"foo\u00a0bar");
  EXPECT_EQ(object_text(glyphs, text_page), u"Q\u00e9");  // from the program's own cmap

  // The length protocol: a short buffer is left alone; no text page or no text object reads 0.
  FPDF_WCHAR small[4] = {1, 1, 1, 1};
  EXPECT_EQ(FPDFTextObj_GetText(hello, text_page, small, 4), 26u);
  EXPECT_EQ(small[0], 1);
  EXPECT_EQ(FPDFTextObj_GetText(hello, nullptr, nullptr, 0), 0u);
  EXPECT_EQ(FPDFTextObj_GetText(path, text_page, nullptr, 0), 0u);

  float size = 0;
  EXPECT_TRUE(FPDFTextObj_GetFontSize(nbsp, &size));
  EXPECT_EQ(size, 10);
  EXPECT_FALSE(FPDFTextObj_GetFontSize(path, &size));
  EXPECT_EQ(FPDFTextObj_GetTextRenderMode(nbsp), 2);
  EXPECT_EQ(FPDFTextObj_GetTextRenderMode(path), -1);
  FS_MATRIX m{};
  ASSERT_TRUE(FPDFPageObj_GetMatrix(nbsp, &m));
  EXPECT_EQ(m.a, 2);  // horizontal scaling
  EXPECT_EQ(m.d, 1);
  EXPECT_EQ(m.f, 654);  // the baseline with the rise

  // Font facts as the file gives them.
  FPDF_FONT helvetica = FPDFTextObj_GetFont(hello);
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(FPDFTextObj_GetFont(FPDFPage_GetObject(page.page, 0)), helvetica);
  EXPECT_EQ(base_name(helvetica), "Helvetica");
  EXPECT_EQ(family_name(helvetica), "");  // not embedded: no program of its own
  EXPECT_EQ(FPDFFont_GetFlags(helvetica), 262178);
  EXPECT_EQ(FPDFFont_GetWeight(helvetica), 700);
  EXPECT_EQ(FPDFFont_GetIsEmbedded(helvetica), 0);
  FPDF_FONT courier = FPDFTextObj_GetFont(nbsp);
  EXPECT_EQ(base_name(courier), "ABCDEF+Courier");  // the subset tag stays
  EXPECT_EQ(FPDFFont_GetFlags(courier), 0);          // no descriptor reads as no flags
  EXPECT_EQ(FPDFFont_GetWeight(courier), -1);
  FPDF_FONT dejavu = FPDFTextObj_GetFont(glyphs);
  EXPECT_EQ(base_name(dejavu), "XYZABC+DejaVuSans");
  EXPECT_EQ(family_name(dejavu), "DejaVu Sans");
  EXPECT_EQ(FPDFFont_GetFlags(dejavu), 32);           // the descendant's descriptor
  EXPECT_EQ(FPDFFont_GetWeight(dejavu), 400);         // the program's OS/2 weight class
  EXPECT_EQ(FPDFFont_GetIsEmbedded(dejavu), 1);
  EXPECT_EQ(FPDFTextObj_GetFont(path), nullptr);
  EXPECT_EQ(FPDFFont_GetFlags(nullptr), 0);
  EXPECT_EQ(FPDFFont_GetWeight(nullptr), -1);
  EXPECT_EQ(FPDFFont_GetIsEmbedded(nullptr), -1);
  EXPECT_EQ(FPDFFont_GetBaseFontName(nullptr, nullptr, 0), 0u);

  // Closing a page's font is not the caller's to do: it changes nothing.
  FPDFFont_Close(helvetica);
  EXPECT_EQ(base_name(FPDFTextObj_GetFont(hello)), "Helvetica");
  FPDFText_ClosePage(text_page);
}

// Where characters stand, in page space whatever the crop box: the origin on the baseline, the
// size, and the advance from the font's descender to its ascender; the line break between two
// lines has no place.
TEST_F(TextReading, CharactersStandWhereTheyAreDrawnInPageSpace) {
  for (const char* crop : {"", "/CropBox [50 60 562 752]"}) {
    SCOPED_TRACE(crop);
    const std::string content = "BT /F1 12 Tf 72 700 Td [(Hello) -250 (world)] TJ ET BT /F1 20 Tf 72 600 Td (A) Tj ET";
    LoadedDocument document(make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ") + crop +
            " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }));
    ASSERT_NE(document.doc, nullptr);
    LoadedPage page(document.doc, 0);
    FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
    ASSERT_NE(text_page, nullptr);
    std::u32string chars;
    for (int i = 0; i < FPDFText_CountChars(text_page); ++i) chars.push_back(FPDFText_GetUnicode(text_page, i));
    const auto at = [&](char32_t c) { return static_cast<int>(chars.find(c)); };
    ASSERT_NE(chars.find(U'w'), std::u32string::npos);
    double x = 0, y = 0;
    FS_RECTF box{};
    // "H" at the line's start; "w" after "Hello" (2278 units) and the TJ gap of 250, at 12 points.
    ASSERT_TRUE(FPDFText_GetCharOrigin(text_page, at(U'H'), &x, &y));
    EXPECT_NEAR(x, 72, 0.01);
    EXPECT_NEAR(y, 700, 0.01);
    EXPECT_NEAR(FPDFText_GetFontSize(text_page, at(U'H')), 12, 0.01);
    ASSERT_TRUE(FPDFText_GetLooseCharBox(text_page, at(U'H'), &box));
    EXPECT_NEAR(box.left, 72, 0.01);
    EXPECT_NEAR(box.right, 72 + 0.722 * 12, 0.01);
    EXPECT_LT(box.bottom, 700);
    EXPECT_GT(box.top, 700 + 0.6 * 12);
    ASSERT_TRUE(FPDFText_GetCharOrigin(text_page, at(U'w'), &x, &y));
    EXPECT_NEAR(x, 72 + (2.278 + 0.25) * 12, 0.01);
    ASSERT_TRUE(FPDFText_GetCharOrigin(text_page, at(U'A'), &x, &y));
    EXPECT_NEAR(y, 600, 0.01);
    EXPECT_NEAR(FPDFText_GetFontSize(text_page, at(U'A')), 20, 0.01);
    // The line break and indices off the page have no place.
    EXPECT_FALSE(FPDFText_GetCharOrigin(text_page, at(U'\n'), &x, &y));
    EXPECT_FALSE(FPDFText_GetLooseCharBox(text_page, -1, &box));
    EXPECT_FALSE(FPDFText_GetLooseCharBox(text_page, FPDFText_CountChars(text_page), &box));
    EXPECT_EQ(FPDFText_GetFontSize(nullptr, 0), 0);
    FPDFText_ClosePage(text_page);
  }
}

// One text object a line, in Helvetica (space 0.278 em), Courier (space 0.6 em) or Helvetica
// with code 32 drawn as a bullet (no space at all), at 10 points.
TEST_F(TextReading, GapsReadAsBlanksWhereAReaderSeesOne) {
  struct Case {
    const char* what;
    const char* show;  // font and operators inside BT .. ET
    std::u16string text;
  };
  const Case cases[] = {
      {"a thin space (1/6 em) as a move", "/F1 10 Tf [(9) -167 (480)] TJ", u"9 480"},
      {"a justified space narrowed to 0.15 em", "/F1 10 Tf [(low) -150 (water)] TJ", u"low water"},
      {"a kern of -0.08 em inside a word", "/F1 10 Tf [(A) 80 (V) 80 (A)] TJ", u"AVA"},
      {"a kern of +0.05 em inside a word", "/F1 10 Tf [(W) -50 (ave)] TJ", u"Wave"},
      {"moves add up", "/F1 10 Tf [(to) -60 -60 (day)] TJ", u"to day"},
      {"a wide move before a space glyph adds no second blank", "/F1 10 Tf [(a) -400 ( b)] TJ", u"a b"},
      {"0.12 em is a blank in Helvetica", "/F1 10 Tf [(in) -120 (to)] TJ", u"in to"},
      {"but not in Courier, whose space is 0.6 em", "/F3 10 Tf [(in) -120 (to)] TJ", u"into"},
      {"0.105 em is no blank in Helvetica", "/F1 10 Tf [(in) -105 (to)] TJ", u"into"},
      {"but is in a font without a space", "/F2 10 Tf [(in) -105 (to)] TJ", u"in to"},
      {"character spacing that makes word gaps", "/F1 10 Tf 2.51 Tc (ww) Tj", u"w w"},
      {"character spacing cancelled by a move", "/F1 10 Tf 2.51 Tc [(.B) 250.991 (yd)] TJ", u". By d"},
      {"character spacing that tightens", "/F1 10 Tf -0.15 Tc (level) Tj", u"level"},
      {"word spacing widens a space glyph only", "/F1 10 Tf 5 Tw (a b) Tj", u"a b"},
      {"spacing is judged in em: 1.5 at 20 points is no blank", "/F1 20 Tf 1.5 Tc (ww) Tj", u"ww"},
  };
  std::string content;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    content += "BT 0 Tc 0 Tw 72 " + std::to_string(700 - 20 * static_cast<int>(i)) + " Td " + cases[i].show + " ET\n";
  LoadedDocument document(make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [32 /bullet] >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
  }));
  ASSERT_NE(document.doc, nullptr);
  LoadedPage page(document.doc, 0);
  ASSERT_EQ(FPDFPage_CountObjects(page.page), static_cast<int>(std::size(cases)));
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(object_text(FPDFPage_GetObject(page.page, static_cast<int>(i)), text_page), cases[i].text) << cases[i].what;

  // The engine judges gaps between objects the same way: by where the advances run and by the
  // font's space.
  float width = 0;
  EXPECT_TRUE(FPDFTextObj_GetSpaceWidth(FPDFPage_GetObject(page.page, 0), &width));
  EXPECT_NEAR(width, 2.78f, 0.001f);
  EXPECT_TRUE(FPDFTextObj_GetSpaceWidth(FPDFPage_GetObject(page.page, 7), &width));
  EXPECT_NEAR(width, 6.0f, 0.001f);
  EXPECT_FALSE(FPDFTextObj_GetSpaceWidth(FPDFPage_GetObject(page.page, 9), &width));
  FS_POINTF start{}, end{};
  ASSERT_TRUE(FPDFTextObj_GetAdvanceSpan(FPDFPage_GetObject(page.page, 0), &start, &end));
  // "9", 0.167 em, "480": four digits of 0.556 em and the move, the trailing spacing left out.
  EXPECT_NEAR(start.x, 72, 0.001f);
  EXPECT_NEAR(end.x, 72 + 10 * (4 * 0.556f + 0.167f), 0.01f);
  EXPECT_NEAR(start.y, 700, 0.001f);
  EXPECT_NEAR(end.y, 700, 0.001f);
  ASSERT_TRUE(FPDFTextObj_GetAdvanceSpan(FPDFPage_GetObject(page.page, 10), &start, &end));
  EXPECT_NEAR(end.x - start.x, 10 * 2 * 0.722f + 2.51f, 0.01f);  // "ww": one spacing between them
  EXPECT_FALSE(FPDFTextObj_GetAdvanceSpan(nullptr, &start, &end));
  FPDFText_ClosePage(text_page);
}

TEST_F(TextReading, FontsAddedForNewTextReadLikePageFonts) {
  LoadedDocument document(make_single_page_pdf("/MediaBox [0 0 300 300]"));
  LoadedPage page(document.doc, 0);
  FPDF_FONT loaded = FPDFText_LoadStandardFont(document.doc, "Times-Bold");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(base_name(loaded), "Times-Bold");
  EXPECT_EQ(FPDFFont_GetIsEmbedded(loaded), 0);
  FPDF_PAGEOBJECT object = FPDFPageObj_CreateTextObj(document.doc, loaded, 14);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(FPDFText_SetText(object, reinterpret_cast<const FPDF_WCHAR*>(u"New words")));
  FPDFPage_InsertObject(page.page, object);
  FPDFFont_Close(loaded);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  EXPECT_EQ(object_text(object, text_page), u"New words");
  FPDF_FONT font = FPDFTextObj_GetFont(object);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(base_name(font), "Times-Bold");
  // A page's font is not a font for new text.
  EXPECT_EQ(FPDFPageObj_CreateTextObj(document.doc, font, 12), nullptr);
  FPDFText_ClosePage(text_page);
}

std::vector<unsigned char> font_data(FPDF_FONT font) {
  size_t needed = 0;
  if (!FPDFFont_GetFontData(font, nullptr, 0, &needed)) return {};
  std::vector<unsigned char> bytes(needed);
  EXPECT_TRUE(FPDFFont_GetFontData(font, bytes.data(), bytes.size(), &needed));
  EXPECT_EQ(needed, bytes.size());
  return bytes;
}

// A font's data is the font file the page embeds, its filters undone: an OpenType file of CFF
// outlines comes back whole, with the cmap and OS/2 tables its readers look for, not as the bare
// CFF program that draws it. So does a TrueType file, a file a font for new text embeds, and a
// subset of ours once it is cut again.
TEST_F(TextReading, AFontsDataIsTheEmbeddedFileAsItIs) {
  struct Case {
    const char* file;
    const char* descendant;  // CIDFontType0 or CIDFontType2
    const char* stream_keys;
    const char* file_key;
    bool hex;  // the stream written in hexadecimal, to be decoded
  };
  const Case cases[] = {
      {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "CIDFontType0", "/Subtype /OpenType", "FontFile3",
       false},
      {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", "CIDFontType0", "/Subtype /OpenType", "FontFile3",
       true},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "CIDFontType2", "", "FontFile2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.hex ? " in hexadecimal" : ""));
    const std::vector<unsigned char> program = read_file(c.file);
    ASSERT_FALSE(program.empty());
    std::string stream(program.begin(), program.end());
    std::string filter;
    if (c.hex) {
      stream.clear();
      for (unsigned char b : program) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        stream += two;
      }
      stream += '>';
      filter = " /Filter /ASCIIHexDecode";
    }
    const std::string content = "BT /F1 20 Tf 72 600 Td <0024> Tj ET";
    LoadedDocument document(make_pdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Body /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        std::string("<< /Type /Font /Subtype /") + c.descendant +
            " /BaseFont /ABCDEF+Body /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
            "/DW 600 /FontDescriptor 7 0 R >>",
        std::string("<< /Type /FontDescriptor /FontName /ABCDEF+Body /Flags 32 /FontBBox [0 0 1 1] /ItalicAngle 0 "
                    "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /") + c.file_key + " 8 0 R >>",
        std::string("<< ") + c.stream_keys + filter + " /Length " + std::to_string(stream.size()) + " >>\nstream\n" +
            stream + "\nendstream",
    }));
    ASSERT_NE(document.doc, nullptr);
    LoadedPage page(document.doc, 0);
    FPDF_PAGEOBJECT text = FPDFPage_GetObject(page.page, 0);
    ASSERT_NE(text, nullptr);
    FPDF_FONT font = FPDFTextObj_GetFont(text);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font_data(font) == program) << font_data(font).size() << " bytes for a file of " << program.size();

    // A font loaded for new text embeds the file the same way and reads it back the same.
    FPDF_FONT loaded = FPDFText_LoadFont(document.doc, program.data(), static_cast<uint32_t>(program.size()),
                                         FPDF_FONT_TRUETYPE, true);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(font_data(loaded) == program) << font_data(loaded).size() << " bytes for a file of " << program.size();
    FPDFFont_Close(loaded);
  }
  // A subset of ours cut again reads as its new file.
  LoadedDocument document(make_single_page_pdf("/MediaBox [0 0 300 300]"));
  const std::vector<unsigned char> regular = read_file("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf");
  const std::vector<unsigned char> bold = read_file("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf");
  ASSERT_FALSE(regular.empty() || bold.empty());
  FPDF_FONT subset = FolvaneText_LoadSubsetFont(document.doc, regular.data(), static_cast<unsigned>(regular.size()),
                                                "ABCDEF", "roman-1");
  ASSERT_NE(subset, nullptr);
  EXPECT_TRUE(font_data(subset) == regular);
  ASSERT_TRUE(FolvaneFont_ReplaceSubset(subset, bold.data(), static_cast<unsigned>(bold.size()), "GHIJKL"));
  EXPECT_TRUE(font_data(subset) == bold) << font_data(subset).size() << " bytes for a file of " << bold.size();
  FPDFFont_Close(subset);
  size_t needed = 7;
  EXPECT_FALSE(FPDFFont_GetFontData(nullptr, nullptr, 0, &needed));
  EXPECT_EQ(needed, 7u);
}

// What a reader sees of a page: a word wholly under a white fill painted after it does not show,
// nor do the letters of a word that lie wholly outside its clip. A fill painted before the
// text, a fill that lets the text through (half opacity), a curved one and one that covers only
// part of a letter hide nothing.
TEST_F(TextReading, CharactersUnderALaterOpaqueFillOrOutsideTheirClipDoNotShow) {
  const std::string content =
      "1 1 1 rg 60 490 200 30 re f 0 g BT /F1 10 Tf 72 500 Td (Back) Tj ET\n"
      "BT /F1 10 Tf 72 450 Td (Old) Tj ET 1 1 1 rg 70 445 40 20 re f 0 g BT /F1 10 Tf 72 450 Td (New) Tj ET\n"
      "BT /F1 10 Tf 72 400 Td (Half) Tj ET 1 1 1 rg 70 395 9.5 20 re f\n"
      "0 g BT /F1 10 Tf 72 350 Td (Thin) Tj ET q /Half gs 1 1 1 rg 70 345 60 20 re f Q\n"
      "0 g BT /F1 10 Tf 72 300 Td (Round) Tj ET 1 1 1 rg 70 295 m 130 295 130 315 70 315 c h f\n"
      "0 g BT /F1 10 Tf 72 250 Td (Part) Tj ET 1 1 1 rg 70 252 40 20 re f\n"
      "0 g q 0 0 170 595 re W n BT /F1 10 Tf 150 200 Td (Clipped) Tj ET Q\n";
  LoadedDocument document(helvetica_page_pdf(content, "/ExtGState << /Half << /ca 0.5 >> >>"));
  ASSERT_NE(document.doc, nullptr);
  LoadedPage page(document.doc, 0);
  FPDF_TEXTPAGE text_page = FPDFText_LoadPage(page.page);
  ASSERT_NE(text_page, nullptr);
  // Each character as a letter beside its hiding: "N0" shows, "O1" is covered, "e2" clipped away.
  std::string read;
  for (int i = 0; i < FPDFText_CountChars(text_page); ++i) {
    const unsigned c = FPDFText_GetUnicode(text_page, i);
    if (c == '\r' || c == '\n' || c == ' ') continue;
    read += static_cast<char>(c);
    read += static_cast<char>('0' + FolvaneText_GetCharHiding(text_page, i));
  }
  EXPECT_EQ(read,
            "B0a0c0k0" "O1l1d1" "N0e0w0" "H1a0l0f0" "T0h0i0n0" "R0o0u0n0d0" "P0a0r0t0" "C0l0i0p0p0e2d2");
  EXPECT_EQ(FolvaneText_GetCharHiding(text_page, FPDFText_CountChars(text_page)), -1);
  EXPECT_EQ(FolvaneText_GetCharHiding(nullptr, 0), -1);
  FPDFText_ClosePage(text_page);

  // The same fills as page objects: which paint a rectangle opaquely, and where.
  std::vector<std::string> rects;
  for (int i = 0; i < FPDFPage_CountObjects(page.page); ++i) {
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.page, i);
    if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_PATH) continue;
    FS_RECTF r{};
    char text[96] = "none";
    if (FolvanePageObj_GetOpaqueRect(object, &r))
      std::snprintf(text, sizeof text, "%g %g %g %g", r.left, r.bottom, r.right, r.top);
    rects.emplace_back(text);
  }
  EXPECT_EQ(rects, (std::vector<std::string>{"60 490 260 520", "70 445 110 465", "70 395 79.5 415", "none", "none",
                                             "70 252 110 272"}));
}

}  // namespace
}  // namespace folvane_pdf::testing
