#include "editor/add_text.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "export/text_export.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using testing::corpus_file;

const char* const minimal = "001-trivial/minimal-document.pdf";
const std::string kPolish = "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";

app_core::NewText new_text(const std::string& text, const std::string& family = "Helvetica", float size = 14) {
  app_core::NewText t;
  t.x = 100;
  t.y = 600;
  t.text = text;
  t.size = size;
  t.color = "#1a2b3c";
  t.family = family;
  return t;
}

class AddText : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) GTEST_SKIP() << *reason;
    testing::open_test_document(state, "pdf_1", corpus_file(minimal), temp.path());
  }
  Document& doc() { return state.documents.at("pdf_1"); }
  int object_count() {
    FPDF_PAGE page = pdfium().FPDF_LoadPage(doc().pdf.handle(), 0);
    int count = pdfium().FPDFPage_CountObjects(page);
    pdfium().FPDF_ClosePage(page);
    return count;
  }
  // The matrices of the page's last `n` objects, in page order.
  std::vector<FS_MATRIX> last_matrices(int n) {
    FPDF_PAGE page = pdfium().FPDF_LoadPage(doc().pdf.handle(), 0);
    std::vector<FS_MATRIX> found;
    const int count = pdfium().FPDFPage_CountObjects(page);
    for (int i = count - n; i < count; ++i) {
      FS_MATRIX m{};
      pdfium().FPDFPageObj_GetMatrix(pdfium().FPDFPage_GetObject(page, i), &m);
      found.push_back(m);
    }
    pdfium().FPDF_ClosePage(page);
    return found;
  }
  fs::path save(const std::string& name) {
    fs::path out = temp / name;
    auto saved = save_document(state, "pdf_1", out);
    EXPECT_TRUE(saved) << (saved ? "" : error_text(saved.error()));
    return out;
  }
  static std::string tool(const std::string& command) {
    auto result = testing::run_command(command + " 2>&1");
    EXPECT_EQ(result.status, 0) << command << "\n" << result.output;
    return result.output;
  }
  EngineState state;
  testing::TempFolder temp;
};

TEST_F(AddText, StandardFontEmbedsNothing) {
  auto reply = add_text(state, "pdf_1", 0, new_text("Invoice 2024"));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, std::nullopt);
  EXPECT_EQ(reply->doc.edits, 1u);
  EXPECT_TRUE(doc().font_cache.installed.empty());
  fs::path out = save("standard.pdf");
  std::string fonts = tool("pdffonts " + testing::quoted(out));
  EXPECT_NE(fonts.find("Helvetica "), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("CID"), std::string::npos) << fonts;
  EXPECT_NE(tool("pdftotext " + testing::quoted(out) + " -").find("Invoice 2024"), std::string::npos);
  EXPECT_LT(fs::file_size(out), fs::file_size(corpus_file(minimal)) + 2000);
}

TEST_F(AddText, LettersHelveticaLacksAreSetInAnEmbeddedSubset) {
  const auto size_before = testing::document_bytes(doc()).size();
  auto reply = add_text(state, "pdf_1", 0, new_text(kPolish));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, "The text is set in Liberation Sans from this computer, embedded in the PDF.");
  EXPECT_EQ(doc().font_cache.installed.size(), 1u);
  fs::path out = save("polish.pdf");

  tool("qpdf --check " + testing::quoted(out));
  std::string fonts = tool("pdffonts " + testing::quoted(out));
  EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("CID TrueType      Identity-H       yes"), std::string::npos) << fonts;
  // Tens of KB, not the whole font of hundreds.
  const auto grown = fs::file_size(out) - static_cast<std::uintmax_t>(size_before);
  EXPECT_GT(grown, 2000u);
  EXPECT_LT(grown, 60000u);

  // Reopened, the page text reads the line back; Poppler draws what we draw.
  EngineState again;
  Document& reopened = testing::open_test_document(again, "pdf_2", out, temp.path());
  auto lines = read_page_lines(pdfium(), reopened, PageRecognizer{});
  ASSERT_TRUE(lines);
  bool found = false;
  for (const std::string& line : lines->at(0)) found = found || line.find(kPolish) != std::string::npos;
  EXPECT_TRUE(found);
  testing::Picture ours = testing::render_with_library(reopened, 0, 595);
  testing::Picture poppler = testing::render_with_poppler(out, 1);
  // Poppler rounds the 595.3-point width up, we round it down: compare the shared pixels.
  ASSERT_GE(std::min(ours.width, poppler.width), 300);
  ASSERT_GE(std::min(ours.height, poppler.height), 250);
  // The same glyphs in the same place: the ink boxes of the new line's band agree within two
  // pixels and the ink amounts within a tenth (the two round the page width differently).
  struct Ink {
    int left = 10000, right = -1, top = 10000, bottom = -1;
    size_t count = 0;
  };
  auto ink_of = [](const testing::Picture& picture) {
    Ink ink;
    for (int y = 220; y < 260; ++y) {  // baseline 600 on an 842-point page
      for (int x = 90; x < 400; ++x) {
        if (picture.at(x, y)[1] >= 128) continue;
        ++ink.count;
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
      }
    }
    return ink;
  };
  Ink a = ink_of(ours), b = ink_of(poppler);
  EXPECT_GT(b.count, 150u);
  EXPECT_NEAR(a.left, b.left, 2);
  EXPECT_NEAR(a.right, b.right, 2);
  EXPECT_NEAR(a.top, b.top, 2);
  EXPECT_NEAR(a.bottom, b.bottom, 2);
  EXPECT_NEAR(static_cast<double>(a.count), static_cast<double>(b.count), b.count * 0.1);
}

TEST_F(AddText, CffFontEmbedsValidly) {
  auto reply = add_text(state, "pdf_1", 0, new_text("Nimbus \u0141\u00F3d\u017A", "Nimbus Sans"));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, "The text is set in Nimbus Sans from this computer, embedded in the PDF.");
  fs::path out = save("cff.pdf");
  tool("qpdf --check " + testing::quoted(out));
  EXPECT_NE(tool("pdffonts " + testing::quoted(out)).find("CID Type 0C (OT)"), std::string::npos);
  testing::Picture poppler = testing::render_with_poppler(out, 1);
  size_t ink = 0;
  for (int y = 230; y < 250; ++y)
    for (int x = 95; x < 200; ++x) ink += poppler.at(x, y)[0] < 128;
  EXPECT_GT(ink, 100u);
}

TEST_F(AddText, LinesBaselinesAndLineEnds) {
  const int before = object_count();
  ASSERT_TRUE(add_text(state, "pdf_1", 0, new_text("One\r\n\r\nT\rwo", "Times", 10)));
  EXPECT_EQ(object_count(), before + 2);
  std::vector<FS_MATRIX> m = last_matrices(2);
  EXPECT_FLOAT_EQ(m[0].e, 100);
  EXPECT_FLOAT_EQ(m[0].f, 600);
  EXPECT_FLOAT_EQ(m[1].f, 600 - 2 * 1.2f * 10);
  ASSERT_TRUE(add_text(state, "pdf_1", 0, new_text("\nStarts one line down", "Courier", 900)));
  EXPECT_FLOAT_EQ(last_matrices(1)[0].f, 600 - 1.2f * 400);  // the size is limited to 400
  fs::path out = save("lines.pdf");
  std::string text = tool("pdftotext -raw " + testing::quoted(out) + " -");
  EXPECT_NE(text.find("One"), std::string::npos);
  EXPECT_NE(text.find("Two"), std::string::npos);  // the lone carriage return joined its sides
}

TEST_F(AddText, NothingToAddAndNoFontRollBackTheWholeCall) {
  EXPECT_EQ(error_text(add_text(state, "gone", 0, new_text(" \n\t\n")).error()), "Type the text to add first.");
  EXPECT_FALSE(state.font_index);  // nothing was scanned
  EXPECT_EQ(error_text(add_text(state, "gone", 0, new_text("Hi")).error()), "That PDF is not open any more.");
  EXPECT_TRUE(state.font_index);  // scanned before the lookup

  const int before = object_count();
  // U+0378 is unassigned: no font writes it. The first line's object goes too.
  auto failed = add_text(state, "pdf_1", 0, new_text("A fine first line\nthen \u0378"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(error_text(failed.error()), "No font on this computer writes that text.");
  EXPECT_EQ(object_count(), before);
  EXPECT_EQ(doc().edits, 0u);
  EXPECT_EQ(doc().dirty, 0);
  EXPECT_FALSE(add_text(state, "pdf_1", 7, new_text("Past the last page")));
  EXPECT_EQ(doc().dirty, 0);
}

TEST_F(AddText, TheNoteNamesTheLastInstalledFontAndUndoTakesEverything) {
  const int before = object_count();
  // Arial's stand-in writes the Polish line; the snowman needs DejaVu Sans (Segoe UI's stand-in).
  auto reply = add_text(state, "pdf_1", 0, new_text(kPolish + "\nSnow \u2603", "Arial"));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note, "The text is set in DejaVu Sans from this computer, embedded in the PDF.");
  EXPECT_EQ(object_count(), before + 2);
  EXPECT_EQ(doc().font_cache.installed.size(), 2u);
  ASSERT_TRUE(undo_last_step(state, "pdf_1"));
  EXPECT_EQ(object_count(), before);
  EXPECT_TRUE(doc().font_cache.installed.empty());  // its handles closed with the old document
  // The same text again loads the font again, into the restored document.
  ASSERT_TRUE(add_text(state, "pdf_1", 0, new_text(kPolish, "Arial")));
  EXPECT_EQ(doc().font_cache.installed.size(), 1u);
}

TEST(NewTextPlacement, MatricesTurnWithThePage) {
  struct Case {
    PageGeometry page;
    float x, y;
    uint32_t line;
    float size;
    PlacementMatrix matrix;
  };
  const Case cases[] = {
      {{0, 0, 600, 800, 1}, 10, 20, 0, 10, {0, 1, -1, 0, 580, 10}},
      {{0, 0, 600, 800, 1}, 10, 20, 1, 10, {0, 1, -1, 0, 592, 10}},
      {{30, 40, 600, 800, 0}, 10, 20, 0, 10, {1, 0, 0, 1, 40, 60}},
      {{30, 40, 600, 800, 0}, 10, 20, 2, 10, {1, 0, 0, 1, 40, 60 - 24}},
      {{0, 0, 600, 800, 2}, 10, 20, 0, 10, {-1, 0, 0, -1, 590, 780}},
      {{0, 0, 600, 800, 3}, 10, 20, 0, 10, {0, -1, 1, 0, 20, 790}},
  };
  for (const Case& c : cases) {
    PlacementMatrix m = new_text_matrix(c.page, c.x, c.y, c.line, c.size);
    EXPECT_EQ(m, c.matrix) << int(c.page.rotation) << " line " << c.line << ": " << m.a << " " << m.b << " "
                           << m.c << " " << m.d << " " << m.e << " " << m.f;
  }
  EXPECT_EQ(clamp_text_size(1), 2);
  EXPECT_EQ(clamp_text_size(900), 400);
  EXPECT_EQ(clamp_text_size(12), 12);
  EXPECT_EQ(clamp_text_size(NAN), 2);
  EXPECT_EQ(new_text_lines("a\r\nb\n"), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_TRUE(is_blank_line("\u3000 \t"));
  EXPECT_FALSE(is_blank_line(" x "));
}

}  // namespace
}  // namespace pdf_engine
