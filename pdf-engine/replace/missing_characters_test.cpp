// The sentence of a replacement no font can write names only the characters that neither the
// page's font nor any installed font has, and names the page's font only by a name it has.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {
namespace {

TEST(MissingCharacters, TheSentenceNamesOnlyWhatNoFontWritesAndNoEmptyFont) {
  if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  // As /F3 a Type 3 font with no name, whose r and s are drawn as boxes.
  const std::string unnamed =
      "/F3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/FirstChar 114 /LastChar 115 /Widths [600 600] /Encoding << /Type /Encoding /Differences [114 /r /s] >> "
      "/CharProcs << /r 6 0 R /s 7 0 R >> /Resources << >> >>";
  const std::vector<std::string> boxes = {"<< /Length 33 >>\nstream\n600 0 0 0 500 700 d1 0 0 500 700 re f\nendstream",
                                          "<< /Length 33 >>\nstream\n600 0 0 0 500 700 d1 0 0 500 600 re f\nendstream"};
  struct Case {
    const char* name;
    std::string content;
    std::string old_text, new_text;
    std::string sentence;
  } cases[] = {
      // Every installed sans writes the letters and digits; none writes the Bhaiksuki letter.
      {"a named standard font", "BT /F1 10 Tf 72 100 Td (Total 42) Tj ET", "Total 42", "Total 42 \U00011C01",
       "(some of: \U00011C01)."},
      {"a whole new line in a named standard font", "BT /F1 10 Tf 72 100 Td (Total 42) Tj ET", "Total 42",
       "Sum \U00011C01 9", "(some of: \U00011C01)."},
      {"a font without a name", "BT /F3 10 Tf 72 100 Td (rs) Tj ET", "rs", "rs \U00011C01",
       "No font on this computer writes that text (some of: \U00011C01)."},
  };
  testing::TempFolder temp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineState state;
    testing::open_test_document(
        state, "pdf_1",
        testing::write_pdf(temp.path(), "page.pdf", testing::pdf_with_content(c.content, "", unnamed, boxes)),
        temp.path());
    auto block = testing::pick_run_line(state, "pdf_1", [](const TextRun& run) { return !run.text.empty(); });
    ASSERT_TRUE(block && block->lines.size() == 1);
    ASSERT_EQ(block->lines[0].text, c.old_text);
    auto reply = replace(state, "pdf_1", *block, {c.new_text}, app_core::Align::Left);
    ASSERT_FALSE(reply);
    const std::string said = error_text(reply.error());
    EXPECT_TRUE(said.starts_with("No font on this computer writes that text")) << said;
    EXPECT_TRUE(said.ends_with(c.sentence)) << said;
    EXPECT_EQ(said.find(" in  "), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace pdf_engine
