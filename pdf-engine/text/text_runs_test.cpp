// Page text read through the real library, judged independently: the text of every text object
// against pdftotext, and glyph boxes against FreeType reading the same font program.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <cmath>

#include <map>
#include <set>

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/unicode_text.hpp"
#include "testing/engine_fixture.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"
#include "text/text_test_pdfs.hpp"

namespace pdf_engine::testing {
namespace {

// Text compared up to white space and ligature expansion.
std::u32string comparable(std::string_view utf8) {
  // One reader may give U+FB03 where the other gives the three letters ffi. Both are brought to
  // plain letters, and U+FB05 and U+FB06 both become st.
  static const std::map<char32_t, std::u32string_view> ligatures = {
      {0xFB00, U"ff"}, {0xFB01, U"fi"}, {0xFB02, U"fl"}, {0xFB03, U"ffi"}, {0xFB04, U"ffl"}, {0xFB05, U"st"}, {0xFB06, U"st"}};
  // Built in code points, so that a ligature or a white space character outside ASCII is one item
  // to test and not a run of bytes.
  std::u32string out;
  for (const char32_t c : utf8_code_points(utf8)) {
    // White space is dropped and not folded to one space, so the readers may differ in where they
    // break lines or see a gap: "a b" and "ab" compare equal.
    if (is_unicode_white_space(c)) continue;
    if (auto it = ligatures.find(c); it != ligatures.end()) out += it->second;
    else out += c;
  }
  return out;
}

// Every text object's text in object order, as the library reads it.
std::string page_objects_text(const PdfiumCalls& library, FPDF_PAGE page) {
  std::string text;
  // One text page serves all the objects of the loop, so it is closed after the last of them has
  // been read.
  FPDF_TEXTPAGE text_page = library.FPDFText_LoadPage(page);
  for (int i = 0; i < library.FPDFPage_CountObjects(page); ++i) {
    FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, i);
    // Other kinds of object, such as paths, images and forms, are passed over and add nothing to
    // the text.
    if (library.FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_TEXT) text += read_object_text(library, object, text_page);
  }
  library.FPDFText_ClosePage(text_page);
  return text;
}

// Opens one PDF at a time in the fixture's engine state and compares each page with what the
// pdftotext command prints for the same page. Pages with a known difference are left out by
// number.
class PageTextJudged : public EngineTest {
 protected:
  // Pages of the file whose text differs from pdftotext's, with the reason.
  void expect_text_like_pdftotext(const fs::path& file, const std::map<int, const char*>& differing = {}) {
    // One test runs many files, so the path is put into each failure message.
    SCOPED_TRACE(file.string());
    // The counter is raised before use, so the first file is pdf_1, and the lookup after it builds
    // the same id again without raising it.
    auto opened = open_document(state, "pdf_" + std::to_string(++opened_), file, std::nullopt);
    ASSERT_TRUE(opened) << error_text(opened.error());
    Document& document = state.documents.at("pdf_" + std::to_string(opened_));
    const int pages = state.library->FPDF_GetPageCount(document.pdf.handle());
    for (int index = 0; index < pages; ++index) {
      // The map's keys are page numbers from 1 while the loop counts from 0: a key of 2 skips
      // index 1. The reason beside the key is for the reader and is not printed.
      if (differing.contains(index + 1)) continue;
      auto page = load_document_page(*state.library, document.pdf.handle(), static_cast<std::uint32_t>(index));
      // A failed ASSERT leaves just this helper, so the caller goes on to its next file. The
      // document then stays in the state, and the raised counter keeps the next id from meeting
      // it.
      ASSERT_TRUE(page);
      const std::string ours = page_objects_text(*state.library, page->get());
      // With -raw the text comes in content stream order, which is the order the objects are read
      // in here; the default order follows the layout. Equal -f and -l limit it to this page, and
      // the last dash sends the text to standard output.
      const auto judge = run_command("pdftotext -q -raw -enc UTF-8 -f " + std::to_string(index + 1) + " -l " +
                                     std::to_string(index + 1) + " " + quoted(file) + " -");
      ASSERT_EQ(judge.status, 0);
      // Compared inside EXPECT_TRUE so that a failure shows the two UTF-8 texts as they were read,
      // not the stripped code points.
      EXPECT_TRUE(comparable(ours) == comparable(judge.output))
          << "page " << index + 1 << "\nours:      " << ours << "\npdftotext: " << judge.output;
    }
    // Each page was released at the end of its turn of the loop, so no page is still held when its
    // document goes.
    state.documents.clear();
  }
  // Grows through the whole test, so two files of one test do not share an id.
  int opened_ = 0;
};

TEST_F(PageTextJudged, CorpusTextMatchesPdftotext) {
  // An empty map means that every page of the file is compared.
  const std::pair<const char*, std::map<int, const char*>> files[] = {
      {"001-trivial/minimal-document.pdf", {}},
      {"002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf", {}},
      {"003-pdflatex-image/pdflatex-image.pdf", {}},
      {"004-pdflatex-4-pages/pdflatex-4-pages.pdf", {}},  // pdfTeX Type 1 fonts
      {"006-pdflatex-outline/pdflatex-outline.pdf", {}},
      {"007-imagemagick-images/imagemagick-images.pdf",
       {{1, "text outside a 3.84-point page"}, {2, "same"}, {3, "same"}, {6, "same"}}},
      {"008-reportlab-inline-image/inline-image.pdf", {}},
      {"010-pdflatex-forms/pdflatex-forms.pdf", {}},
      {"011-google-doc-document/google-doc-document.pdf",
       {{1, "flags drawn as private-use glyphs: pdftotext reads their ActualText"}}},
      {"013-reportlab-overlay/reportlab-overlay.pdf", {}},
      {"014-outlines/mistitled_outlines_example.pdf", {}},
      {"016-libre-office-link/libre-office-link.pdf", {}},
      {"021-pdfa/crazyones-pdfa.pdf", {}},
      {"022-pdfkit/pdfkit.pdf", {}},
      {"024-annotations/annotated_pdf.pdf", {}},
      {"026-latex-multicolumn/multicolumn.pdf", {}},
  };
  for (const auto& [file, differing] : files) expect_text_like_pdftotext(corpus(file), differing);
}

// Producer PDFs made by the build (cairo/Pango with ligatures, Chromium, Ghostscript, groff,
// LibreOffice, Tesseract's invisible text layer).
TEST_F(PageTextJudged, ProducerTextMatchesPdftotext) {
  const fs::path dir = FOLVANE_PRODUCER_PDF_DIR;
  // Checked before the directory is walked, because the iterator throws on a missing directory and
  // would hide this hint.
  ASSERT_TRUE(fs::exists(dir / ".made")) << "no producer PDFs in " << dir << " (the producer_pdfs target makes them)";
  const char* right_to_left = "right-to-left text: pdftotext puts it in reading order with direction marks";
  // The keys are paths relative to the producer directory, as the lookup below makes them.
  const std::map<std::string, std::map<int, const char*>> differing = {
      {"chromium/article.pdf", {{2, right_to_left}}},
      {"cairo-pango/cairo-scripts.pdf", {{1, right_to_left}}},
      {"libreoffice/memo.pdf", {{2, "a combining sequence drawn as one glyph: pdftotext reads its ActualText"}}},
  };
  // A directory is walked in no set order; the set sorts the paths, so runs report files in the
  // same order.
  std::set<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  // Without a least number, a build that made few or no files would pass with little or nothing
  // compared.
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& file : files) {
    const auto found = differing.find(fs::relative(file, dir).string());
    expect_text_like_pdftotext(file, found == differing.end() ? std::map<int, const char*>{} : found->second);
  }
}

// Glyph boxes of a line set in a real font program, FreeType's outline boxes of the same glyphs.
struct FreeTypeBox {
  // Starts inside out, so the first glyph with ink sets all four sides. Text without ink would
  // leave it infinite.
  float left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
};
// Walks the text with a pen from (x, y) and joins the glyph boxes. The pen moves by whole
// thousandths of an em, as the PDF's widths do: an advance of 1229 in a 2048-unit em counts as
// 600, which is 12 points at size 20. Using the exact advance would let the pen drift from the
// page's.
FreeTypeBox freetype_box(const fs::path& font_file, const std::string& text, float size, float x, float y) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FT_New_Face(library, font_file.c_str(), 0, &face);
  // Turns font units into points: at size 20 and 2048 units to the em, one unit is about 0.0098
  // points.
  const float scale = size / static_cast<float>(face->units_per_EM);
  FreeTypeBox box;
  float pen = x;
  for (const char c : text) {
    // Unscaled loading keeps outline and advance in font units, so the scale above is applied
    // once. Each byte is taken as a character code, which suits ASCII text.
    FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_SCALE);
    FT_BBox glyph{};
    // Gives the true extent of the curves; a box of their control points could be larger.
    FT_Outline_Get_BBox(&face->glyph->outline, &glyph);
    // A space has an empty outline whose box is all zeros. Without this test it would stretch the
    // box to the pen and the baseline; the pen still moves past it.
    if (glyph.xMax > glyph.xMin) {
      box.left = std::min(box.left, pen + glyph.xMin * scale);
      box.right = std::max(box.right, pen + glyph.xMax * scale);
      box.bottom = std::min(box.bottom, y + glyph.yMin * scale);
      box.top = std::max(box.top, y + glyph.yMax * scale);
    }
    // The PDF's widths are whole thousandths of an em, as the file gives them.
    pen += static_cast<float>(face->glyph->metrics.horiAdvance * 1000 / face->units_per_EM) * size / 1000;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return box;
}

class EmbeddedFonts : public EngineTest {};

TEST_F(EmbeddedFonts, BoxesAgreeWithFreeTypeAndFactsComeFromTheProgram) {
  struct Case {
    fs::path file;
    std::string base_name;
    int flags;
    app_core::BlockFont font;
  };
  // The second case has a base name that says nothing of the typeface, so the family and the bold
  // it expects can be met only from the font program.
  const Case cases[] = {
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "ABCDEF+DejaVuSans", 32,
       {"ABCDEF+DejaVuSans", "DejaVu Sans", false, false, false, false, "#000000"}},
      // No weight in the file: the program's OS/2 weight class (700) makes it bold.
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "QWERTY+Custom", 32,
       {"QWERTY+Custom", "DejaVu Sans", true, false, false, false, "#000000"}},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVuSansMono", 32 | 1,
       {"DejaVuSansMono", "DejaVu Sans Mono", false, false, false, true, "#000000"}},
      // An OpenType CFF program.
      {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf", "ABCDEF+NimbusRoman-Italic", 32 | 2 | 64,
       {"ABCDEF+NimbusRoman-Italic", "Nimbus Roman", false, true, true, false, "#000000"}},
  };
  // Has letters below the baseline and tall ones, so the top and bottom are tested too. Its
  // parentheses are balanced, which lets it stand unescaped in a PDF string.
  const std::string text = "Jumping (quietly) fox!";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    ASSERT_TRUE(fs::exists(c.file)) << "missing " << c.file << " (scripts/setup.sh installs its package)";
    const fs::path pdf = dir.path / (c.file.stem().string() + ".pdf");
    write_bytes(pdf, embedded_font_pdf(c.file, c.base_name, text, 20, c.flags));
    // Frees the id pdf_1, which each case uses again.
    state.documents.clear();
    auto opened = open_document(state, "pdf_1", pdf, std::nullopt);
    ASSERT_TRUE(opened) << error_text(opened.error());
    auto page = load_document_page(*state.library, state.documents.at("pdf_1").pdf.handle(), 0);
    const auto runs = collect_text_runs(*state.library, page->get());
    // The page shows its text with a single Tj, so one run is expected.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, text);
    // Size, x and y repeat what the PDF was made with: 20 points from (72, 700).
    const FreeTypeBox expected = freetype_box(c.file, text, 20, 72, 700);
    EXPECT_NEAR(runs[0].box.left, expected.left, 0.5);
    EXPECT_NEAR(runs[0].box.right, expected.right, 0.5);
    EXPECT_NEAR(runs[0].box.bottom, expected.bottom, 0.5);
    EXPECT_NEAR(runs[0].box.top, expected.top, 0.5);

    // The point is 8 points right of where the text starts and 5 above its baseline, so it falls
    // within the line.
    const auto picked = pick(state, "pdf_1", 0, app_core::PointArea{80, 705});
    ASSERT_TRUE(picked && picked->block);
    EXPECT_EQ(picked->block->font, c.font);
    EXPECT_EQ(picked->block->lines[0].text, text);
  }
}

}  // namespace
}  // namespace pdf_engine::testing
