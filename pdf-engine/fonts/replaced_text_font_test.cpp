/*
 * Runs font replacement against the bound PDF library and sample documents: a text object is found
 * by its font's name, new text is set, and the resulting object, note or error sentence is
 * compared. The fixture holds the engine state, a temporary folder and the one loaded page; a test
 * has to open a file before it looks for objects, since the helpers read that page. Candidates
 * mostly come from the engine's font index, so expected families such as Liberation Sans must be
 * installed where the tests run. The name key and the character set are tested without a document.
 */
#include "fonts/replaced_text_font.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "editor/document_page.hpp"
#include "editor/page_geometry.hpp"
#include "fonts/font_names.hpp"
#include "fonts/page_font_facts.hpp"
#include "fonts/serif_judgement.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

using testing::corpus_file;

const char* const kGoogleDoc = "011-google-doc-document/google-doc-document.pdf";  // ArialMT and kin
const char* const kWriter = "002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf";  // DejaVuSans

class ReplacedTextFont : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }
  // Opens the file and loads its first page.
  FPDF_PAGE open(const char* file) { return open_path(corpus_file(file)); }
  FPDF_PAGE open_path(const std::filesystem::path& file) {
    // The page goes before the documents, because PDFium wants a page closed before the document
    // it was loaded from. Opening one file after another in a single test relies on this order.
    page.reset();
    state.documents.clear();
    Document& doc = testing::open_test_document(state, "pdf_1", file, temp.path());
    auto loaded = load_document_page(pdfium(), doc.pdf.handle(), 0);
    EXPECT_TRUE(loaded);
    page.emplace(std::move(loaded).value());
    return page->get();
  }
  Document& doc() { return state.documents.at("pdf_1"); }
  // The first text object whose font's base name contains `name`.
  int text_object_in(const std::string& name) {
    // Matching a part of the name finds fonts with a subset tag too: "CMR10" also finds
    // ABCDEF+CMR10. The result is -1 when no text object fits.
    const int count = pdfium().FPDFPage_CountObjects(page->get());
    for (int i = 0; i < count; ++i) {
      FPDF_PAGEOBJECT object = pdfium().FPDFPage_GetObject(page->get(), i);
      if (pdfium().FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT) continue;
      FPDF_FONT font = pdfium().FPDFTextObj_GetFont(object);
      if (font && font_style_from_name(pdfium(), font).name.find(name) != std::string::npos) return i;
    }
    return -1;
  }
  FS_MATRIX matrix_of(int index) {
    FS_MATRIX m{};
    pdfium().FPDFPageObj_GetMatrix(pdfium().FPDFPage_GetObject(page->get(), index), &m);
    return m;
  }
  CandidateFinder installed() {
    // The finder holds a pointer to the fixture, so it must not outlive the test.
    return [this](const FontFacts& facts) { return find_installed_fonts(engine_font_index(state), facts); };
  }
  EngineState state;
  testing::TempFolder temp;
  // Declared last so that it is destroyed first, while the document in state is still open.
  std::optional<LoadedPage> page;
};

TEST_F(ReplacedTextFont, SameFamilyNeedsNoNoteAndKeepsTheObjectsLook) {
  open(kWriter);
  const int old = text_object_in("DejaVuSans");
  ASSERT_GE(old, 0);
  // Counted before the call: the new object is appended, so its index equals the old count.
  const int count = pdfium().FPDFPage_CountObjects(page->get());
  // NAN keeps the old baseline, which lets all six matrix values be compared below.
  auto chosen = choose_text_font(pdfium(), doc(), page->get(), old, "Other words", NAN, installed());
  ASSERT_TRUE(chosen) << error_text(chosen.error());
  EXPECT_EQ(chosen->index, count);
  EXPECT_EQ(chosen->note, std::nullopt);
  FS_MATRIX before = matrix_of(old), after = matrix_of(chosen->index);
  EXPECT_EQ(std::make_tuple(before.a, before.b, before.c, before.d, before.e, before.f),
            std::make_tuple(after.a, after.b, after.c, after.d, after.e, after.f));
  float old_size = 0, new_size = 0;
  pdfium().FPDFTextObj_GetFontSize(pdfium().FPDFPage_GetObject(page->get(), old), &old_size);
  pdfium().FPDFTextObj_GetFontSize(pdfium().FPDFPage_GetObject(page->get(), chosen->index), &new_size);
  EXPECT_EQ(old_size, new_size);
}

TEST_F(ReplacedTextFont, ArialBecomesItsStandInWithANoteAndABaselineMovesOnlyF) {
  open(kGoogleDoc);
  const int old = text_object_in("ArialMT");
  ASSERT_GE(old, 0);
  auto chosen = choose_text_font(pdfium(), doc(), page->get(), old, "Replaced", 100.0f, installed());
  ASSERT_TRUE(chosen) << error_text(chosen.error());
  ASSERT_TRUE(chosen->note);
  // Searching backwards from position 0 can match only at the start, so this checks how the note
  // begins.
  EXPECT_EQ(chosen->note->rfind("This computer does not have Arial", 0), 0u) << *chosen->note;
  EXPECT_NE(chosen->note->find(", so the new text is set in Liberation Sans, the closest font it has."), std::string::npos)
      << *chosen->note;
  FS_MATRIX before = matrix_of(old), after = matrix_of(chosen->index);
  // f is left out of the tuple because the given baseline replaces it; it is compared alone with
  // 100.
  EXPECT_EQ(std::make_tuple(before.a, before.b, before.c, before.d, before.e),
            std::make_tuple(after.a, after.b, after.c, after.d, after.e));
  EXPECT_EQ(after.f, 100.0f);
}

TEST_F(ReplacedTextFont, InvisibleTextStaysInvisible) {
  open(kWriter);
  const int old = text_object_in("DejaVuSans");
  ASSERT_GE(old, 0);
  // Mode 3 neither fills nor strokes. It is set on the old object first, so the call has to read
  // it there and carry it over.
  ASSERT_TRUE(pdfium().FPDFTextObj_SetTextRenderMode(pdfium().FPDFPage_GetObject(page->get(), old), 3));
  auto chosen = choose_text_font(pdfium(), doc(), page->get(), old, "Hidden", NAN, installed());
  ASSERT_TRUE(chosen) << error_text(chosen.error());
  EXPECT_EQ(pdfium().FPDFTextObj_GetTextRenderMode(pdfium().FPDFPage_GetObject(page->get(), chosen->index)), 3);
}

TEST_F(ReplacedTextFont, WhatIsNotATextObjectOrHasNoFont) {
  FPDF_PAGE p = open(kWriter);
  FPDF_PAGEOBJECT path = pdfium().FPDFPageObj_CreateNewPath(10, 10);
  pdfium().FPDFPath_LineTo(path, 20, 20);
  // The path is appended, so count - 1 below points at an object that is not text.
  pdfium().FPDFPage_InsertObject(p, path);
  const int count = pdfium().FPDFPage_CountObjects(p);
  auto not_text = choose_text_font(pdfium(), doc(), p, count - 1, "x", NAN, installed());
  EXPECT_EQ(error_text(not_text.error()), "The page changed while it was edited.");
  EXPECT_FALSE(choose_text_font(pdfium(), doc(), p, count, "x", NAN, installed()));
  EXPECT_FALSE(choose_text_font(pdfium(), doc(), p, -1, "x", NAN, installed()));

  const int old = text_object_in("DejaVuSans");
  auto none = [](const FontFacts&) { return std::vector<InstalledFont>{}; };
  // The repeated l and both blanks are passed over, so H, e, l, o, w come first and i, d, r fall
  // past the limit. With no candidates, only the page font's own program could strike characters
  // out.
  auto failed = choose_text_font(pdfium(), doc(), p, old, "Hello  wide world", NAN, none);
  // Up to five of its characters, in the order they first occur.
  EXPECT_EQ(error_text(failed.error()), "No font on this computer writes that text in DejaVu Sans (some of: Helow).");
  // Neither the refused calls nor the failed one may leave an object behind.
  EXPECT_EQ(pdfium().FPDFPage_CountObjects(p), count);

  auto nothing = choose_installed_font(pdfium(), doc(), p, "abc", {}, InstalledPlacement{});
  EXPECT_EQ(error_text(nothing.error()), "No font on this computer writes that text.");
}

// Page fonts whose descriptors leave the Serif flag clear, as pdfTeX, cairo, LibreOffice, groff
// and Ghostscript write them: a serif face falls back to a serif installed font, a sans face to
// a sans one, and the picked block tells the editor the same.
TEST_F(ReplacedTextFont, SerifPageFontsFallBackToASerifInstalledFont) {
  // font is a part of the base name to look for; serif is expected alike of the page font, the
  // best installed match and the picked block.
  struct Case {
    std::filesystem::path file;
    const char* font;
    bool serif;
  };
  const std::filesystem::path producers = FOLVANE_PRODUCER_PDF_DIR;
  const Case cases[] = {
      {corpus_file("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), "CMR10", true},  // Type 1 subset
      {corpus_file("003-pdflatex-image/pdflatex-image.pdf"), "CMSSBX10", false},
      {producers / "groff/report-ps2pdf.pdf", "Times-Roman", true},  // Nimbus Roman as Type 1C subset
      {producers / "groff/report-gropdf.pdf", "Times-Roman", true},  // not embedded
      {producers / "ghostscript/shapes.pdf", "Times-Roman", true},   // not embedded, no descriptor
      {producers / "ghostscript/shapes.pdf", "Helvetica", false},
      {producers / "libreoffice/memo.pdf", "LiberationSerif", true},  // TrueType subset
      {producers / "libreoffice/memo.pdf", "DejaVuSans", false},
      {producers / "cairo-pango/pango-view.pdf", "DejaVuSerif", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + c.font);
    ASSERT_TRUE(std::filesystem::exists(c.file));
    open_path(c.file);
    const int index = text_object_in(c.font);
    ASSERT_GE(index, 0);
    FPDF_PAGEOBJECT object = pdfium().FPDFPage_GetObject(page->get(), index);
    const FontFacts facts = font_style_from_name(pdfium(), pdfium().FPDFTextObj_GetFont(object));
    EXPECT_EQ(facts.serif, c.serif);
    const std::vector<InstalledFont> fonts = find_installed_fonts(engine_font_index(state), facts);
    ASSERT_FALSE(fonts.empty());
    // The installed font is judged by its family name alone, so this check does not depend on
    // reading its outlines.
    EXPECT_EQ(serif_from_name(fonts.front().family), c.serif ? SerifLook::Serif : SerifLook::Sans)
        << fonts.front().family;

    // The pick of that object's words carries the same facts to the editor.
    float l = 0, b = 0, r = 0, t = 0;
    ASSERT_TRUE(pdfium().FPDFPageObj_GetBounds(object, &l, &b, &r, &t));
    const PageGeometry g = page_geometry(pdfium(), page->get());
    // Aims at the middle of the object's bounds, measured from the page geometry's left and
    // bottom: bounds from 100 to 200 with left at 10 give x 140.
    auto picked = pick(state, "pdf_1", 0, app_core::PointArea{(l + r) / 2 - g.left, (b + t) / 2 - g.bottom});
    ASSERT_TRUE(picked && picked->block);
    EXPECT_NE(picked->block->font.name.find(c.font), std::string::npos) << picked->block->font.name;
    EXPECT_EQ(picked->block->font.serif, c.serif);
  }
}

TEST_F(ReplacedTextFont, InstalledFontForTextReadFromAPicture) {
  FPDF_PAGE p = open(kWriter);
  InstalledPlacement placement;
  placement.size = 11;
  placement.horizontal_scale = 1.2f;
  placement.x = 50;
  placement.y = 60;
  // The facts are written by hand as there is no page font to read: the name alone asks for the
  // family, with all four style flags clear.
  std::vector<InstalledFont> fonts = find_installed_fonts(engine_font_index(state), FontFacts{"Carlito", "", false, false, false, false});
  ASSERT_FALSE(fonts.empty());
  auto chosen = choose_installed_font(pdfium(), doc(), p, "Scanned words", fonts, placement);
  ASSERT_TRUE(chosen) << error_text(chosen.error());
  EXPECT_EQ(chosen->family, "Carlito");
  FS_MATRIX m = matrix_of(chosen->index);
  // The scale sits in a and the start point in e and f; the size is passed apart from the matrix,
  // so 11 does not show up here.
  EXPECT_EQ(std::make_tuple(m.a, m.b, m.c, m.d, m.e, m.f), std::make_tuple(1.2f, 0.0f, 0.0f, 1.0f, 50.0f, 60.0f));
}

TEST(ReplacedTextFontNames, LooseKeysAndCharacterSets) {
  for (auto name : {"Times New Roman", "times-new-roman", "TIMES_NEW_ROMAN", "Times New-Roman"})
    EXPECT_EQ(loose_font_key(name), "timesnewroman") << name;
  // Full lower case turns the single capital U+0130 into two code points, i and a combining dot
  // above, and the key keeps both.
  EXPECT_EQ(loose_font_key("\u0130stanbul Sans"), "i\u0307stanbulsans");
  // U+00A0 counts as white space and goes along with the plain blank; the repeated a and b are
  // kept once.
  EXPECT_EQ(text_char_set("aab\u00A0ba c"), U"abc");
  EXPECT_EQ(text_char_set(" \t"), U"");
}

}  // namespace
}  // namespace pdf_engine
