// Type 3 fonts draw their glyphs through their own FontMatrix, in units the producer chooses: a
// line set at Tf 58 may show text 9 points tall. The pick, the characters the check reads and the
// installed font that sets characters the page font lacks all go by the height the text shows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/save_document.hpp"
#include "replace/page_glyphs.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

// One glyph of the test font: its code, advance and box in glyph units.
struct Glyph {
  char code;
  int width, bottom, top;
};

// Tall letters reach 27 units, small ones 20, p and y descend to -8: through a FontMatrix of
// 0.0042 at Tf 58 that is text about 9.4 points tall.
const Glyph kGlyphs[] = {{'P', 20, 0, 27}, {'l', 9, 0, 27}, {'t', 11, 0, 27}, {'i', 9, 0, 27}, {'e', 19, 0, 20},
                         {'a', 21, 0, 20}, {'s', 18, 0, 20}, {'o', 21, 0, 20}, {'n', 21, 0, 20}, {'m', 30, 0, 20},
                         {'p', 21, -8, 20}, {'y', 19, -8, 20}};

// A glyph procedure: the box filled as a path, or as a one-bit image mask (a bitmap font's way).
std::string procedure(const Glyph& g, bool bitmap) {
  const std::string box = "1 " + std::to_string(g.bottom) + " " + std::to_string(g.width - 1) + " " + std::to_string(g.top);
  const std::string size = std::to_string(g.width - 2) + " " + std::to_string(g.top - g.bottom);
  const std::string head = std::to_string(g.width) + " 0 " + box + " d1 ";
  if (!bitmap) return head + "1 " + std::to_string(g.bottom) + " " + size + " re f";
  return head + "q " + std::to_string(g.width - 2) + " 0 0 " + std::to_string(g.top - g.bottom) + " 1 " +
         std::to_string(g.bottom) + " cm BI /W 4 /H 4 /BPC 1 /IM true ID " + std::string(4, '\0') + " EI Q";
}

// A page whose first line is set in the Type 3 font at `tf` with `matrix` as its FontMatrix, above
// a line of Helvetica.
std::string type3_page(const std::string& matrix, const std::string& tf, bool bitmap) {
  std::string differences = "32 /space", procedures = "/space 6 0 R", widths;
  std::vector<std::string> objects = {"<< /Length 5 >>\nstream\n5 0 d0\nendstream"};
  int code_widths[256] = {};
  code_widths[32] = 5;
  for (const Glyph& g : kGlyphs) {
    const std::string name(1, g.code);
    differences += " " + std::to_string(static_cast<int>(g.code)) + " /" + name;
    procedures += " /" + name + " " + std::to_string(6 + objects.size()) + " 0 R";
    const std::string body = procedure(g, bitmap);
    objects.push_back("<< /Length " + std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream");
    code_widths[static_cast<int>(g.code)] = g.width;
  }
  for (int code = 32; code <= 121; ++code) widths += std::to_string(code_widths[code]) + " ";
  const std::string font = "/T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] /FontMatrix [" + matrix +
                           "] /FirstChar 32 /LastChar 121 /Widths [" + widths + "] /Encoding << /Type /Encoding "
                           "/Differences [" + differences + "] >> /CharProcs << " + procedures + " >> /Resources << >> >>";
  const std::string content = "BT /T3 " + tf + " Tf 72 700 Td (Please pay on time) Tj ET "
                              "BT /F1 10 Tf 72 670 Td (Next line in Helvetica) Tj ET";
  return testing::pdf_with_content(content, "", font, objects);
}

struct Case {
  const char* name;
  std::string matrix, tf;
  bool bitmap;
};

class Type3Sizes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  void expect_sized_as_shown(const Case& c) {
    state.documents.clear();
    const fs::path file = testing::write_pdf(temp.path(), "type3.pdf", type3_page(c.matrix, c.tf, c.bitmap));
    testing::open_test_document(state, "pdf_1", file, temp.path());

    // The pick: the line's size is the height its letters show (about 9.4 points).
    auto picked = pick(state, "pdf_1", 0, app_core::PointArea{90, 703});
    ASSERT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
    const app_core::Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].text, "Please pay on time");
    EXPECT_NEAR(block.lines[0].size, 9.4, 1.0);

    // The characters the check reads carry that size too.
    auto glyphs = document_page_glyphs(state, "pdf_1", 0, EditBand{690, 715});
    ASSERT_TRUE(glyphs);
    ASSERT_FALSE(glyphs->empty());
    for (const PageGlyph& g : *glyphs) EXPECT_NEAR(g.size, 9.4, 1.0) << static_cast<char>(g.c);

    // Characters the font lacks are set in an installed font at that size: the line reads as
    // typed and no word of it is taller than the text was.
    const std::vector<std::string> texts = {"Please pay on \u03a9\u0436\u2603\u03a9"};
    auto reply = replace(state, "pdf_1", block, texts, app_core::Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    const fs::path saved = temp / "saved.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", saved));
    const testing::ReadPage read = testing::pdftotext_words(saved, 0);
    const testing::LineReading reading = testing::judge_edited_lines(read, block, texts);
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap && !reading.outside_page) << reading.problem;
    for (const testing::ReadWord& w : read.words) {
      if (w.text.find("\u03a9") == std::string::npos) continue;
      EXPECT_LT(w.top - w.bottom, 16) << w.text;
      EXPECT_LT(w.right, 200) << w.text;
    }
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(Type3Sizes, TheLineIsAsTallAsItsTextShowsAndSoIsWhatReplacesIt) {
  const Case cases[] = {
      {"a small FontMatrix at Tf 58, as PDFlib writes", "0.0042 0 0 0.0042 0 0", "58", false},
      {"bitmap glyphs in units of a quarter point at Tf 0.97", "0.25 0 0 0.25 0 0", "0.9744", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_sized_as_shown(c);
  }
}

}  // namespace
}  // namespace pdf_engine
