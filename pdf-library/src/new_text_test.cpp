// New text through the library's C interface: standard and embedded fonts, the codes a text is
// written with, and what other readers (Poppler's pdftotext, pdffonts, pdftoppm; qpdf) make of
// the saved file.
#include <cmath>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

std::u16string utf16(const std::u32string& text) {
  std::u16string out;
  for (char32_t c : text) {
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

const FPDF_WCHAR* wide(const std::u16string& text) { return reinterpret_cast<const FPDF_WCHAR*>(text.c_str()); }

std::string utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

const char kLiberationSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kDejaVuSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char kNimbusSans[] = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

uint32_t read32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
void put32(std::vector<unsigned char>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// A TrueType collection of the given single fonts, tables copied behind their directories.
std::vector<unsigned char> make_collection(const std::vector<std::vector<unsigned char>>& fonts) {
  std::vector<unsigned char> out(12 + 4 * fonts.size(), 0);
  out[0] = 't', out[1] = 't', out[2] = 'c', out[3] = 'f', out[5] = 1;
  put32(out, 8, static_cast<uint32_t>(fonts.size()));
  for (size_t f = 0; f < fonts.size(); ++f) {
    const std::vector<unsigned char>& font = fonts[f];
    const unsigned tables = (font[4] << 8) | font[5];
    const size_t directory = out.size();
    put32(out, 12 + 4 * f, static_cast<uint32_t>(directory));
    out.insert(out.end(), font.begin(), font.begin() + 12 + 16 * tables);
    for (unsigned t = 0; t < tables; ++t) {
      const unsigned char* record = font.data() + 12 + 16 * t;
      const uint32_t offset = read32(record + 8), length = read32(record + 12);
      put32(out, directory + 12 + 16 * t + 8, static_cast<uint32_t>(out.size()));
      out.insert(out.end(), font.begin() + offset, font.begin() + offset + length);
      out.resize((out.size() + 3) & ~size_t(3));
    }
  }
  return out;
}

// A blank A5 page with text objects added through the interface, saved and judged by Poppler.
class NewText : public LibraryTest {
 protected:
  NewText() : document_(make_single_page_pdf("/MediaBox [0 0 420 595]")), page_(document_.doc, 0) {}

  FPDF_FONT load_file(const char* path, int type = FPDF_FONT_TRUETYPE) {
    std::vector<unsigned char> data = read_file(path);
    EXPECT_FALSE(data.empty()) << path << " (scripts/setup.sh installs it)";
    return FPDFText_LoadFont(document_.doc, data.data(), static_cast<unsigned>(data.size()), type, true);
  }
  // One line at (x, y) in the font; the object goes onto the page.
  void add_line(FPDF_FONT font, const std::u32string& text, float x, float y, float size = 24) {
    FPDF_PAGEOBJECT object = FPDFPageObj_CreateTextObj(document_.doc, font, size);
    ASSERT_NE(object, nullptr);
    std::u16string units = utf16(text);
    ASSERT_TRUE(FPDFText_SetText(object, wide(units)));
    FPDFPageObj_Transform(object, 1, 0, 0, 1, x, y);
    FPDFPage_InsertObject(page_.page, object);
  }
  // Writes the page, saves the document into the test folder and gives the file's path.
  std::string save() {
    EXPECT_TRUE(FPDFPage_GenerateContent(page_.page));
    bool ok = false;
    std::vector<unsigned char> bytes = save_to_memory(document_.doc, &ok);
    EXPECT_TRUE(ok);
    std::string path = folder_.file("new-text.pdf");
    write_file(path, bytes);
    return path;
  }
  static std::string tool(const std::string& command) {
    std::string out;
    EXPECT_EQ(run_command(command + " 2>&1", &out), 0) << command << "\n" << out;
    return out;
  }

  TempDir folder_;
  LoadedDocument document_;
  LoadedPage page_;
};

TEST_F(NewText, StandardFontWritesWinAnsiAndNothingElseAsItself) {
  FPDF_FONT helvetica = FPDFText_LoadStandardFont(document_.doc, "Helvetica");
  ASSERT_NE(helvetica, nullptr);
  EXPECT_EQ(FPDFText_LoadStandardFont(document_.doc, "Arial"), nullptr);  // not one of the 14
  EXPECT_EQ(FPDFText_LoadStandardFont(document_.doc, nullptr), nullptr);
  add_line(helvetica, U"Invoice 2024 \u20AC \u00E9", 40, 500);
  add_line(helvetica, U"Za\u017C\u00F3\u0142\u0107", 40, 400);  // z-dot, l-stroke, c-acute: not WinAnsi
  FPDFFont_Close(helvetica);  // objects keep what they need
  std::string path = save();

  std::string fonts = tool("pdffonts " + path);
  EXPECT_NE(fonts.find("Helvetica"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find(" yes yes "), std::string::npos) << "a standard font is not embedded\n" << fonts;
  std::string text = tool("pdftotext -layout " + path + " -");
  EXPECT_NE(text.find(utf8(U"Invoice 2024 \u20AC \u00E9")), std::string::npos) << text;
  // The letters Helvetica cannot write never come back as themselves; those it can stay.
  EXPECT_EQ(text.find(utf8(U"Za\u017C\u00F3\u0142\u0107")), std::string::npos) << text;
  EXPECT_NE(text.find(utf8(U"Za")), std::string::npos) << text;
  EXPECT_EQ(text.find(utf8(U"\u017C")), std::string::npos) << text;
}

TEST_F(NewText, TrueTypeGoesInAsType0IdentityHAndReadsBack) {
  FPDF_FONT font = load_file(kLiberationSans);
  ASSERT_NE(font, nullptr);
  const std::u32string line = U"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";
  add_line(font, line, 40, 500);
  FPDFFont_Close(font);
  std::string path = save();

  std::string fonts = tool("pdffonts " + path);
  EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Identity-H"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
  EXPECT_NE(tool("pdftotext " + path + " -").find(utf8(line)), std::string::npos);
  tool("qpdf --check " + path);

  // Poppler draws the glyphs where we do.
  LoadedDocument saved(path);
  LoadedPage page(saved.doc, 0);
  Picture ours = render_page(page.page, 420, 595);
  tool("pdftoppm -r 72 -singlefile " + path + " " + folder_.file("poppler"));
  Picture poppler = read_ppm(folder_.file("poppler.ppm"));
  EXPECT_GT(ink_pixels(ours), 500u);
  EXPECT_LT(mean_difference(ours, poppler), 1.0);
}

TEST_F(NewText, CffOpenTypeGoesInAsCidFontType0) {
  FPDF_FONT font = load_file(kNimbusSans);
  ASSERT_NE(font, nullptr);
  add_line(font, U"Nimbus \u0141\u00F3d\u017A", 40, 500);
  FPDFFont_Close(font);
  std::string path = save();
  tool("qpdf --check " + path);
  std::string fonts = tool("pdffonts " + path);
  EXPECT_NE(fonts.find("NimbusSans-Regular"), std::string::npos) << fonts;  // the PostScript name
  EXPECT_NE(fonts.find("CID Type 0C (OT)"), std::string::npos) << fonts;
  EXPECT_NE(tool("pdftotext " + path + " -").find(utf8(U"Nimbus \u0141\u00F3d\u017A")), std::string::npos);
  tool("pdftoppm -r 72 -singlefile " + path + " " + folder_.file("poppler"));
  EXPECT_GT(ink_pixels(read_ppm(folder_.file("poppler.ppm"))), 300u);
}

TEST_F(NewText, ACollectionGivesItsFirstFontOnly) {
  std::vector<unsigned char> first = read_file(kDejaVuSerif);
  std::vector<unsigned char> second = read_file(kLiberationSans);
  std::vector<unsigned char> collection = make_collection({first, second});
  FPDF_FONT font = FPDFText_LoadFont(document_.doc, collection.data(), static_cast<unsigned>(collection.size()),
                                     FPDF_FONT_TRUETYPE, true);
  ASSERT_NE(font, nullptr);
  add_line(font, U"From a collection", 40, 500);
  FPDFFont_Close(font);
  std::string path = save();
  std::string fonts = tool("pdffonts " + path);
  EXPECT_NE(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  EXPECT_NE(tool("pdftotext " + path + " -").find("From a collection"), std::string::npos);
  // The embedded program is the first font's size, not the collection's.
  std::string dump = tool("qpdf --show-object=7 --filtered-stream-data " + path + " | wc -c");
  EXPECT_NEAR(std::stod(dump), static_cast<double>(first.size()), first.size() * 0.02) << collection.size();
}

TEST_F(NewText, WhiteSpaceTheFontLacksBecomesAGapOtherCharactersCodeZero) {
  FPDF_FONT font = load_file(kLiberationSans);
  ASSERT_NE(font, nullptr);
  // Liberation Sans has no ideographic space (U+3000) and no CJK letters.
  add_line(font, U"left\u3000right \u4E2D end", 40, 500);
  FPDFFont_Close(font);
  std::string path = save();
  std::string text = tool("pdftotext " + path + " -");
  EXPECT_NE(text.find("left right"), std::string::npos) << text;
  EXPECT_EQ(text.find(utf8(U"\u4E2D")), std::string::npos) << text;
  EXPECT_NE(text.find("end"), std::string::npos) << text;
}

// Marks that sit on their letter have no advance of their own in any script; they are written,
// not taken for characters the font lacks.
TEST_F(NewText, CombiningMarksOfEveryScriptAreWritten) {
  FPDF_FONT font = load_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_NE(font, nullptr);
  const std::vector<std::u32string> marks = {
      U"e\u0301",        // Latin acute
      U"\u062D\u064E",  // Arabic fatha on hah
      U"\u05D1\u05BC",  // Hebrew dagesh in bet
  };
  float y = 500;
  for (const std::u32string& text : marks) {
    add_line(font, text, 40, y);
    y -= 40;
  }
  FPDFFont_Close(font);
  std::string path = save();
  std::string text = tool("pdftotext " + path + " -");
  for (const std::u32string& mark : marks)
    EXPECT_NE(text.find(utf8(mark.substr(1))), std::string::npos) << utf8(mark) << " in " << text;
}

TEST_F(NewText, InvisibleRenderModeDrawsNothingButReads) {
  FPDF_FONT font = load_file(kDejaVuSerif);
  ASSERT_NE(font, nullptr);
  FPDF_PAGEOBJECT object = FPDFPageObj_CreateTextObj(document_.doc, font, 30);
  std::u16string units = utf16(U"Hidden words");
  ASSERT_TRUE(FPDFText_SetText(object, wide(units)));
  EXPECT_FALSE(FPDFTextObj_SetTextRenderMode(object, 8));
  EXPECT_FALSE(FPDFTextObj_SetTextRenderMode(object, -1));
  ASSERT_TRUE(FPDFTextObj_SetTextRenderMode(object, FPDF_TEXTRENDERMODE_INVISIBLE));
  FPDFPageObj_Transform(object, 1, 0, 0, 1, 40, 300);
  FPDFPage_InsertObject(page_.page, object);
  FPDFFont_Close(font);
  std::string path = save();
  LoadedDocument saved(path);
  LoadedPage page(saved.doc, 0);
  EXPECT_EQ(ink_pixels(render_page(page.page, 420, 595)), 0u);
  EXPECT_NE(tool("pdftotext " + path + " -").find("Hidden words"), std::string::npos);
}

TEST_F(NewText, RefusesWhatItCannotUse) {
  LoadedDocument other(make_single_page_pdf("/MediaBox [0 0 100 100]"));
  FPDF_FONT foreign = FPDFText_LoadStandardFont(other.doc, "Times-Roman");
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(FPDFPageObj_CreateTextObj(document_.doc, foreign, 12), nullptr);  // another document's font
  FPDFFont_Close(foreign);
  const unsigned char junk[] = "not a font at all";
  EXPECT_EQ(FPDFText_LoadFont(document_.doc, junk, sizeof junk, FPDF_FONT_TRUETYPE, true), nullptr);
  EXPECT_EQ(FPDFText_LoadFont(document_.doc, nullptr, 10, FPDF_FONT_TRUETYPE, true), nullptr);
  const unsigned char broken_collection[] = "ttcf\0\1\0\0\0\0\0\1\0\0\xff\xff";
  EXPECT_EQ(FPDFText_LoadFont(document_.doc, broken_collection, sizeof broken_collection, FPDF_FONT_TRUETYPE, true),
            nullptr);
  EXPECT_FALSE(FPDFText_SetText(nullptr, nullptr));
  FPDFFont_Close(nullptr);
}

// Subsets of installed fonts: named with their tag, found again by their mark (in the open
// document and in the saved file), and given a new program in place. The whole file serves as
// the "subset" here: what the names, marks and objects do does not depend on the glyphs.
TEST_F(NewText, SubsetsAreTaggedFoundAgainAndReplacedInPlace) {
  std::vector<unsigned char> sans = read_file(kLiberationSans);
  ASSERT_FALSE(sans.empty());
  const auto size = static_cast<unsigned>(sans.size());
  FPDF_FONT font = FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, "ABCDEF", "sans-1");
  ASSERT_NE(font, nullptr);
  add_line(font, U"Tagged line", 40, 500);
  char name[64] = {0};
  FPDFFont_GetBaseFontName(font, name, sizeof name);
  EXPECT_STREQ(name, "ABCDEF+LiberationSans");

  // Found again by its mark, and only by it.
  FPDF_FONT found = FolvaneText_FindSubsetFont(document_.doc, "sans-1");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(FolvaneText_FindSubsetFont(document_.doc, "sans-2"), nullptr);
  // A new program under a new tag, in the same dictionary: the line written before uses it too.
  ASSERT_TRUE(FolvaneFont_ReplaceSubset(found, sans.data(), size, "GHIJKL"));
  FPDFFont_GetBaseFontName(found, name, sizeof name);
  EXPECT_STREQ(name, "GHIJKL+LiberationSans");
  add_line(found, U"Second line", 40, 400);
  FPDFFont_Close(found);
  FPDFFont_Close(font);
  std::string path = save();
  tool("qpdf --check " + path);
  std::string fonts = tool("pdffonts " + path);
  EXPECT_NE(fonts.find("GHIJKL+LiberationSans                CID TrueType      Identity-H       yes yes yes"),
            std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("ABCDEF+"), std::string::npos) << fonts;
  // One program: the replaced one went with the garbage of saving.
  std::string objects = tool("qpdf --qdf --object-streams=disable " + path + " - | grep -ac '/FontFile2 '");
  EXPECT_EQ(std::stoi(objects), 1);
  std::string text = tool("pdftotext " + path + " -");
  EXPECT_NE(text.find("Tagged line"), std::string::npos) << text;
  EXPECT_NE(text.find("Second line"), std::string::npos) << text;

  // The saved file, opened again: its subset is found by the mark it carries.
  LoadedDocument saved(path);
  FPDF_FONT again = FolvaneText_FindSubsetFont(saved.doc, "sans-1");
  ASSERT_NE(again, nullptr);
  FPDFFont_GetBaseFontName(again, name, sizeof name);
  EXPECT_STREQ(name, "GHIJKL+LiberationSans");
  FPDFFont_Close(again);
}

TEST_F(NewText, SubsetCallsRefuseBadTagsMarksAndFontsNotTheirs) {
  std::vector<unsigned char> sans = read_file(kLiberationSans);
  const auto size = static_cast<unsigned>(sans.size());
  for (const char* tag : {"abcdef", "ABCDE", "ABCDEFG", "ABC1EF", ""})
    EXPECT_EQ(FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, tag, "sans"), nullptr) << tag;
  EXPECT_EQ(FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, nullptr, "sans"), nullptr);
  const std::string too_long(65, 'x');
  for (const char* source : {"", "with blank", too_long.c_str()}) {
    EXPECT_EQ(FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, "ABCDEF", source), nullptr) << source;
    EXPECT_EQ(FolvaneText_FindSubsetFont(document_.doc, source), nullptr) << source;
  }
  EXPECT_EQ(FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, "ABCDEF", nullptr), nullptr);
  const unsigned char junk[] = "not a font at all";
  EXPECT_EQ(FolvaneText_LoadSubsetFont(document_.doc, junk, sizeof junk, "ABCDEF", "junk"), nullptr);
  EXPECT_EQ(FolvaneText_FindSubsetFont(document_.doc, "junk"), nullptr);
  // Only a marked subset's program is ever replaced: a page's own font or a whole file is not.
  FPDF_FONT standard = FPDFText_LoadStandardFont(document_.doc, "Helvetica");
  FPDF_FONT whole = load_file(kLiberationSans);
  EXPECT_FALSE(FolvaneFont_ReplaceSubset(standard, sans.data(), size, "ABCDEF"));
  EXPECT_FALSE(FolvaneFont_ReplaceSubset(whole, sans.data(), size, "ABCDEF"));
  FPDF_FONT ours = FolvaneText_LoadSubsetFont(document_.doc, sans.data(), size, "ABCDEF", "sans");
  ASSERT_NE(ours, nullptr);
  EXPECT_FALSE(FolvaneFont_ReplaceSubset(ours, sans.data(), size, "bad"));
  EXPECT_FALSE(FolvaneFont_ReplaceSubset(ours, junk, sizeof junk, "GHIJKL"));
  EXPECT_FALSE(FolvaneFont_ReplaceSubset(nullptr, sans.data(), size, "GHIJKL"));
  char name[64] = {0};
  FPDFFont_GetBaseFontName(ours, name, sizeof name);
  EXPECT_STREQ(name, "ABCDEF+LiberationSans");  // a refused replacement changes nothing
  for (FPDF_FONT f : {standard, whole, ours}) FPDFFont_Close(f);
}

// Text set into a text object of the page's own simple font (Helvetica, WinAnsi) is written in
// one-byte codes: it reads back as set, with nothing between the letters.
TEST_F(LibraryTest, TextSetIntoAPagesSimpleFontReadsBackAsSet) {
  const std::string content = "BT /F1 24 Tf 40 500 Td (Invoice 2024) Tj ET";
  LoadedDocument document(make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
       "/Resources << /Font << /F1 5 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  ASSERT_NE(document.doc, nullptr);
  {
    LoadedPage page(document.doc, 0);
    FPDF_PAGEOBJECT object = FPDFPage_GetObject(page.page, 0);
    ASSERT_EQ(FPDFPageObj_GetType(object), FPDF_PAGEOBJ_TEXT);
    std::u16string units = utf16(U"Total 1,250.00");
    ASSERT_TRUE(FPDFText_SetText(object, wide(units)));
    ASSERT_TRUE(FPDFPage_GenerateContent(page.page));
  }
  bool ok = false;
  std::vector<unsigned char> bytes = save_to_memory(document.doc, &ok);
  ASSERT_TRUE(ok);
  TempDir folder;
  const std::string path = folder.file("simple-font.pdf");
  write_file(path, bytes);
  std::string text;
  ASSERT_EQ(run_command("pdftotext " + path + " - 2>&1", &text), 0);
  EXPECT_NE(text.find("Total 1,250.00"), std::string::npos) << text;
  // The content holds the one-byte codes of the text, and no code 0 between them.
  std::string written;
  ASSERT_EQ(run_command("qpdf --qdf --object-streams=disable " + path + " - | tr -d '\\n'", &written), 0);
  const bool literal = written.find("(Total 1,250.00)") != std::string::npos;
  const bool hex = written.find("<546f74616c20312c3235302e3030>") != std::string::npos ||
                   written.find("<546F74616C20312C3235302E3030>") != std::string::npos;
  EXPECT_TRUE(literal || hex) << written.substr(written.find("BT"), 200);
}


}  // namespace
}  // namespace folvane_pdf::testing
