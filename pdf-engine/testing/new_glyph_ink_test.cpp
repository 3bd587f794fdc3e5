// The harness's ink judge on a small page drawn by the real pdftoppm: a character whose box
// crosses the page's edge (a side, or the top well above its baseline) may have all its ink past
// it, and is not called missing.
#include "testing/new_glyph_ink.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace pdf_engine::testing
