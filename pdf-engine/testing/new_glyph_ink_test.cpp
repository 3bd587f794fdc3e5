// The harness's ink judge on a small page drawn by the real pdftoppm: a character whose box
// crosses the page's edge (a side, or the top well above its baseline) may have all its ink past
// it, and is not called missing.
#include "testing/new_glyph_ink.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/engine_test_support.hpp"
#include "editor/page_geometry.hpp"
#include "replace/page_glyphs.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine::testing {
namespace {

TEST(NewGlyphInk, ACharacterCrossingThePagesEdgeIsNotJudged) {
  if (auto reason = bind_test_library()) FAIL() << *reason;
  TempFolder temp;
  EngineState state;
  struct Case {
    const char* name;
    std::string content;
    bool missing;
  } cases[] = {
      // Helvetica 12: "a" from 601.8, a blank, "b" from 611.8 on, its ink from about 612.5.
      {"a letter's box crosses the edge, its ink beyond it", "BT /F1 12 Tf 601.8 700 Td (a b) Tj ET", false},
      // Quotes on a baseline 4 points below the top: their ink stands above the page.
      {"a mark's box crosses the top edge, its ink beyond it", "BT /F1 12 Tf 72 788 Td (' ') Tj ET", false},
      {"a letter inside the page drawn invisibly", "BT /F1 12 Tf 3 Tr 500 700 Td (ab) Tj ET", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.documents.clear();
    const auto file = write_pdf(temp.path(), "edge.pdf", pdf_with_content(c.content));
    open_test_document(state, "pdf_1", file, temp.path());
    auto geometry = document_page_geometry(state, "pdf_1", 0);
    auto glyphs = document_page_glyphs(state, "pdf_1", 0, EditBand{680, 792});
    ASSERT_TRUE(geometry && glyphs);
    ASSERT_GE(glyphs->size(), 2u);
    const std::string problem = missing_glyph_ink(file, 0, *geometry, *glyphs, std::vector<bool>(glyphs->size(), true));
    EXPECT_EQ(!problem.empty(), c.missing) << problem;
  }
}

// Letters a reader sees on the page's content are found inked under an annotation's appearance
// (which lies over the content, not in it) and in white on a light tint; a line Poppler draws
// none of is known as one the ink cannot judge.
std::string pdf_stream(const std::string& keys, const std::string& data) {
  return "<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

TEST(NewGlyphInk, FindsTheInkOfLettersAReaderSeesOnThePagesContent) {
  if (auto reason = bind_test_library()) FAIL() << *reason;
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (Under a note) Tj ET "
      "0.88 0.86 0.84 rg 60 640 200 30 re f 1 g BT /F1 12 Tf 72 650 Td (White on grey) Tj ET "
      "0 g BT 3 Tr /F1 12 Tf 72 600 Td (Never drawn) Tj ET";
  auto page_pdf = [&](const std::string& annots) {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 800] /Contents 4 0 R " + annots +
                         " /Resources << /Font << /F1 5 0 R >> >> >>",
                     pdf_stream("", content),
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     "<< /Type /Annot /Subtype /Square /Rect [60 690 220 720] /AP << /N 7 0 R >> >>",
                     pdf_stream("/Type /XObject /Subtype /Form /BBox [0 0 160 30]", "0 0 1 rg 0 0 160 30 re f")});
  };
  TempFolder temp;
  // The characters are read from the page without its annotation (the program takes letters under
  // an opaque appearance for covered); Poppler draws the page with it.
  const auto plain = write_pdf(temp.path(), "plain.pdf", page_pdf(""));
  const auto file = write_pdf(temp.path(), "page.pdf", page_pdf("/Annots [6 0 R]"));
  EngineState state;
  open_test_document(state, "pdf_1", plain, temp.path());
  auto geometry = document_page_geometry(state, "pdf_1", 0);
  ASSERT_TRUE(geometry);
  struct Case {
    const char* what;
    float low, high;
    bool drawn;
  } cases[] = {
      {"under an annotation's opaque appearance", 695, 712, true},
      {"white on a light grey", 645, 662, true},
      {"invisible (render mode 3)", 595, 612, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto glyphs = document_page_glyphs(state, "pdf_1", 0, EditBand{c.low, c.high});
    ASSERT_TRUE(glyphs);
    ASSERT_FALSE(glyphs->empty());
    EXPECT_EQ(poppler_draws_none_of(file, 0, *geometry, *glyphs), !c.drawn);
    if (c.drawn) {
      EXPECT_EQ(missing_glyph_ink(file, 0, *geometry, *glyphs, std::vector<bool>(glyphs->size(), true)), "");
    }
  }
}

}  // namespace
}  // namespace pdf_engine::testing
