#include "editor/add_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "export/text_export.hpp"
#include "fonts/font_embedding.hpp"
#include "fonts/font_subset.hpp"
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
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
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

TEST_F(AddText, SizesAndColoursNoOneMeansAreRefusedBeforeAnyWork) {
  struct Case {
    float size;
    const char* color;
    const char* refused;  // null: added
    std::array<unsigned int, 3> rgb = {0, 0, 0};
  } cases[] = {
      {-12, "#000000", kTextSizeSentence},
      {0, "#000000", kTextSizeSentence},
      {1e-30f, "#000000", kTextSizeSentence},
      {0.5f, "#000000", kTextSizeSentence},
      {std::nanf(""), "#000000", kTextSizeSentence},
      {12, "#zz", kTextColorSentence},
      {12, "red", kTextColorSentence},
      {12, "", kTextColorSentence},
      {12, "#f800", kTextColorSentence},
      {1, "#f80", nullptr, {255, 136, 0}},  // 1 point is raised to 2
      {12, "1a2b3c", nullptr, {26, 43, 60}},
  };
  unsigned edits = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " " + c.color);
    app_core::NewText text = new_text("Hi");
    text.size = c.size;
    text.color = c.color;
    EngineState fresh;
    auto reply = add_text(c.refused ? fresh : state, "pdf_1", 0, text);
    if (c.refused) {
      ASSERT_FALSE(reply);
      EXPECT_EQ(error_text(reply.error()), c.refused);
      EXPECT_FALSE(fresh.font_index);  // before any work
      continue;
    }
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(doc().edits, ++edits);
    FPDF_PAGE page = pdfium().FPDF_LoadPage(doc().pdf.handle(), 0);
    FPDF_PAGEOBJECT added = pdfium().FPDFPage_GetObject(page, pdfium().FPDFPage_CountObjects(page) - 1);
    unsigned int r = 0, g = 0, b = 0, a = 0;
    EXPECT_TRUE(pdfium().FPDFPageObj_GetFillColor(added, &r, &g, &b, &a));
    EXPECT_EQ((std::array<unsigned int, 3>{r, g, b}), c.rgb);
    float size = 0;
    EXPECT_TRUE(pdfium().FPDFTextObj_GetFontSize(added, &size));
    EXPECT_GE(size, 2.0f);
    pdfium().FPDF_ClosePage(page);
  }
  EXPECT_EQ(doc().edits, edits);
}

TEST_F(AddText, InvisibleControlCharactersAreTakenOutAndTooLongATextIsRefusedAtOnce) {
  using namespace std::string_literals;
  // Pasted text carrying a NUL, a bell and a C1 control: the letters around them are added.
  auto reply = add_text(state, "pdf_1", 0, new_text("Inv\0oice\a 20\xC2\x85" "24"s));
  ASSERT_TRUE(reply) << error_text(reply.error());
  std::string text = tool("pdftotext -raw " + testing::quoted(save("pasted.pdf")) + " -");
  EXPECT_NE(text.find("Invoice 2024"), std::string::npos) << text;
  // Only controls: nothing to add.
  EXPECT_EQ(error_text(add_text(state, "pdf_1", 0, new_text("\x01\x02"s)).error()), "Type the text to add first.");

  // One line of 25 MB: refused before the document or the fonts are touched.
  EngineState fresh;
  const std::string sentence =
      "The text is longer than any page can hold: at most 72,000 characters on a line and 6,000 lines.";
  EXPECT_EQ(error_text(add_text(fresh, "pdf_1", 0, new_text(std::string(25u << 20, 'a'))).error()), sentence);
  EXPECT_EQ(error_text(add_text(fresh, "pdf_1", 0, new_text(std::string(7000, '\n') + "x")).error()), sentence);
  EXPECT_FALSE(fresh.font_index);
  EXPECT_EQ(doc().edits, 1u);
}

TEST_F(AddText, ATextLongerThanThePageCanHoldIsRefusedBeforeAnyWork) {
  // The A4 page (841.89 points on its longest side) holds 4,209 characters on a line and 350
  // lines at 2 points. 25 MB in lines short enough for any page used to be laid out and written
  // whole, at about 30 bytes a character.
  const std::string sentence = "The text is longer than this page can hold: at most 4,209 characters on a line and 350 lines.";
  std::string pasted = std::string(4369, 'a');
  for (int i = 1; i < 6000; ++i) pasted += "\n" + std::string(4369, 'a');
  const std::string too_long[] = {pasted, std::string(4210, 'a'), std::string(350, '\n') + "x"};
  for (const std::string& text : too_long) {
    auto refused = add_text(state, "pdf_1", 0, new_text(text));
    ASSERT_FALSE(refused) << text.size();
    EXPECT_EQ(error_text(refused.error()), sentence) << text.size();
  }
  EXPECT_FALSE(state.font_index);
  EXPECT_EQ(doc().edits, 0u);
  // A full line is added.
  auto full = add_text(state, "pdf_1", 0, new_text(std::string(4209, 'a')));
  ASSERT_TRUE(full) << error_text(full.error());
  EXPECT_EQ(doc().edits, 1u);
}

TEST_F(AddText, TheNoteNamesEveryInstalledFontUsedAndUndoTakesEverything) {
  const int before = object_count();
  // Arial's stand-in writes the Polish line and the word of the second; the snowman needs
  // DejaVu Sans (Segoe UI's stand-in).
  auto reply = add_text(state, "pdf_1", 0, new_text(kPolish + "\nSnow \u2603", "Arial"));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note,
            "The text is set in Liberation Sans from this computer, embedded in the PDF. Liberation Sans has no "
            "\u2603, so it is set in DejaVu Sans.");
  EXPECT_EQ(object_count(), before + 3);
  EXPECT_EQ(doc().font_cache.installed.size(), 2u);
  ASSERT_TRUE(undo_last_step(state, "pdf_1"));
  EXPECT_EQ(object_count(), before);
  EXPECT_TRUE(doc().font_cache.installed.empty());  // its handles closed with the old document
  // The same text again loads the font again, into the restored document.
  ASSERT_TRUE(add_text(state, "pdf_1", 0, new_text(kPolish, "Arial")));
  EXPECT_EQ(doc().font_cache.installed.size(), 1u);
}

// The font the user chose keeps every character it writes: only what it lacks goes to another
// font, of the same class and weight where one writes it, and the note names both. Each line is
// set so; none moves whole to a sans face for one missing character.
TEST_F(AddText, TheChosenFontKeepsWhatItWritesAndTheNoteNamesTheStandIn) {
  app_core::NewText text = new_text("Snow \u2603 falls\nSecond line", "DejaVu Serif");
  text.bold = true;
  auto reply = add_text(state, "pdf_1", 0, text);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(reply->note,
            "The text is set in DejaVu Serif Bold from this computer, embedded in the PDF. DejaVu Serif Bold has no "
            "\u2603, so it is set in DejaVu Sans Bold.");
  // Every word of the saved page in its font, as pdffonts and pdftotext see them.
  const fs::path saved = save("snow.pdf");
  const std::string fonts = tool("pdffonts " + testing::quoted(saved));
  EXPECT_NE(fonts.find("DejaVuSerif-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("DejaVuSans-Bold"), std::string::npos) << fonts;
  const std::string read = tool("pdftotext -layout " + testing::quoted(saved) + " -");
  EXPECT_NE(read.find("Snow \u2603 falls"), std::string::npos) << read;
  EXPECT_NE(read.find("Second line"), std::string::npos) << read;
  // The three stretches of the first line follow each other on its baseline.
  const std::vector<FS_MATRIX> placed = last_matrices(4);
  EXPECT_FLOAT_EQ(placed[0].f, placed[1].f);
  EXPECT_FLOAT_EQ(placed[1].f, placed[2].f);
  EXPECT_LT(placed[0].e, placed[1].e);
  EXPECT_LT(placed[1].e, placed[2].e);
  EXPECT_LT(placed[3].f, placed[0].f);
}

// Stretches follow each other left to right, which a line with right-to-left letters does not
// read: such a line is set whole in the first font that writes all of it.
TEST_F(AddText, ALineWithRightToLeftLettersStaysOneObject) {
  const int before = object_count();
  auto reply = add_text(state, "pdf_1", 0, new_text("Hello \u0645\u0631\u062d\u0628\u0627", "DejaVu Serif"));
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(object_count(), before + 1);
}

// The embedded TrueType and OpenType programs of a saved file (the test file's own font is a
// Type 1 program), as qpdf writes its objects out uncompressed.
int font_programs(const fs::path& file) {
  auto shown = testing::run_command("qpdf --qdf --object-streams=disable " + testing::quoted(file) + " -");
  int count = 0;
  for (const char* key : {"/FontFile2 ", "/FontFile3 "})
    for (size_t at = shown.output.find(key); at != std::string::npos; at = shown.output.find(key, at + 1)) ++count;
  return count;
}

// pdffonts' rows for fonts whose name holds `name`: "TAG+Name ... emb sub".
std::vector<std::string> font_rows(const std::string& listing, const std::string& name) {
  std::vector<std::string> rows;
  for (size_t start = 0; start < listing.size();) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string row = listing.substr(start, end - start);
    if (row.find(name) != std::string::npos) rows.push_back(row);
    start = end + 1;
  }
  return rows;
}

bool tagged_embedded_subset(const std::string& row) {
  if (row.size() < 8 || row[6] != '+') return false;
  for (int i = 0; i < 6; ++i)
    if (row[i] < 'A' || row[i] > 'Z') return false;
  return row.find(" yes yes ") != std::string::npos;  // emb yes, sub yes
}

// The saved file is sound and holds the installed font as one tagged, embedded subset.
void expect_one_tagged_subset(const fs::path& file, const std::string& name) {
  auto checked = testing::run_command("qpdf --check " + testing::quoted(file));
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(font_programs(file), 1);
  std::vector<std::string> rows = font_rows(testing::run_command("pdffonts " + testing::quoted(file)).output, name);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(tagged_embedded_subset(rows[0])) << rows[0];
}

TEST_F(AddText, AnInstalledFontIsOneTaggedProgramThatGrowsWithEachEdit) {
  const std::vector<std::string> lines = {"Alpha one", "Beta \u017C\u00F3\u0142\u0107", "Gamma \u0118\u015A\u0104 xyz"};
  for (size_t i = 0; i < lines.size(); ++i) {
    app_core::NewText text = new_text(lines[i], "Liberation Serif");
    text.y = 700 - 40 * static_cast<float>(i);
    ASSERT_TRUE(add_text(state, "pdf_1", 0, text)) << i;
  }
  EXPECT_EQ(doc().font_cache.installed.size(), 1u);
  fs::path out = save("three.pdf");
  expect_one_tagged_subset(out, "LiberationSerif");
  std::string text = tool("pdftotext -raw " + testing::quoted(out) + " -");
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

  // Poppler draws every line where we draw it: the grown program holds the first lines' glyphs too.
  EngineState again;
  Document& reopened = testing::open_test_document(again, "pdf_2", out, temp.path());
  // The open document too: it draws the first lines from the grown program, not the one it
  // loaded for them.
  testing::Picture ours = testing::render_with_library(reopened, 0, 595);
  testing::Picture live = testing::render_with_library(doc(), 0, 595);
  testing::Picture poppler = testing::render_with_poppler(out, 1);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int top = 842 - (700 - 40 * static_cast<int>(i)) - 14, bottom = top + 18;
    size_t ink_ours = 0, ink_live = 0, ink_poppler = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 95; x < 300; ++x) {
        ink_ours += ours.at(x, y)[1] < 128;
        ink_live += live.at(x, y)[1] < 128;
        ink_poppler += poppler.at(x, y)[1] < 128;
      }
    EXPECT_GT(ink_poppler, 100u) << lines[i];
    EXPECT_NEAR(static_cast<double>(ink_ours), static_cast<double>(ink_poppler), ink_poppler * 0.1) << lines[i];
    EXPECT_EQ(ink_live, ink_ours) << lines[i];
  }

  // The same file reopened: a fourth edit grows the program found in it instead of adding one.
  app_core::NewText fourth = new_text("Delta \u0143", "Liberation Serif");
  fourth.y = 500;
  ASSERT_TRUE(add_text(again, "pdf_2", 0, fourth));
  EXPECT_EQ(again.documents.at("pdf_2").font_cache.installed.size(), 1u);
  fs::path grown = temp / "four.pdf";
  ASSERT_TRUE(save_document(again, "pdf_2", grown));
  EXPECT_EQ(font_programs(grown), 1);
  text = tool("pdftotext -raw " + testing::quoted(grown) + " -");
  for (const std::string& line : lines) EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_NE(text.find("Delta \u0143"), std::string::npos) << text;
}

// DejaVu Serif and Liberation Serif are TrueType files; Nimbus Roman is an OpenType file of CFF
// outlines, whose program the library hands back without its character map, so a subset of it
// found in the document again tells nothing of the characters it holds.
struct GrownFamily {
  const char* family;
  const char* program;  // in pdffonts' list
};

TEST_F(AddText, AfterAnUndoTheFontInTheDocumentGrowsAgain) {
  for (const GrownFamily f : {GrownFamily{"DejaVu Serif", "DejaVuSerif"}, GrownFamily{"Nimbus Roman", "NimbusRoman"}}) {
    SCOPED_TRACE(f.family);
    state.documents.clear();
    testing::open_test_document(state, "pdf_1", corpus_file(minimal), temp.path());
    app_core::NewText first = new_text("Kept line", f.family);
    app_core::NewText second = new_text("Undone \u0142\u0105", f.family);
    app_core::NewText third = new_text("Later \u015B\u017A", f.family);
    second.y = 560, third.y = 520;
    ASSERT_TRUE(add_text(state, "pdf_1", 0, first));
    ASSERT_TRUE(add_text(state, "pdf_1", 0, second));
    ASSERT_TRUE(undo_last_step(state, "pdf_1"));
    fs::path undone = save("undone.pdf");
    expect_one_tagged_subset(undone, f.program);
    std::string text = tool("pdftotext -raw " + testing::quoted(undone) + " -");
    EXPECT_NE(text.find("Kept line"), std::string::npos) << text;
    EXPECT_EQ(text.find("Undone"), std::string::npos) << text;

    ASSERT_TRUE(add_text(state, "pdf_1", 0, third));
    fs::path out = save("later.pdf");
    expect_one_tagged_subset(out, f.program);
    text = tool("pdftotext -raw " + testing::quoted(out) + " -");
    EXPECT_NE(text.find("Kept line"), std::string::npos) << text;
    EXPECT_NE(text.find("Later \u015B\u017A"), std::string::npos) << text;
    // The undone letters are not in the font that was grown for the third line.
    EXPECT_EQ(text.find("\u0142"), std::string::npos) << text;
  }
}

TEST_F(AddText, ACallTakenBackLeavesTheFontAsItWasForTheNextToGrow) {
  for (const GrownFamily f : {GrownFamily{"Liberation Serif", "LiberationSerif"}, GrownFamily{"Nimbus Roman", "NimbusRoman"}}) {
    SCOPED_TRACE(f.family);
    state.documents.clear();
    testing::open_test_document(state, "pdf_1", corpus_file(minimal), temp.path());
    app_core::NewText first = new_text("First \u0105", f.family);
    ASSERT_TRUE(add_text(state, "pdf_1", 0, first));
    // The first line of this call grows the font; no font writes the second, so the whole call is
    // taken back, grown font and all.
    app_core::NewText failing = new_text("Second \u017C\nHieroglyph \U00013000", f.family);
    failing.y = 560;
    ASSERT_FALSE(add_text(state, "pdf_1", 0, failing));
    app_core::NewText third = new_text("Third \u0119", f.family);
    third.y = 520;
    ASSERT_TRUE(add_text(state, "pdf_1", 0, third));
    fs::path out = save("taken-back.pdf");
    expect_one_tagged_subset(out, f.program);
    std::string text = tool("pdftotext -raw " + testing::quoted(out) + " -");
    EXPECT_NE(text.find("First \u0105"), std::string::npos) << text;
    EXPECT_NE(text.find("Third \u0119"), std::string::npos) << text;
    EXPECT_EQ(text.find("Second"), std::string::npos) << text;
    // Poppler draws the first line's letters from the program grown after the roll-back, as we do.
    EngineState again;
    testing::Picture ours =
        testing::render_with_library(testing::open_test_document(again, "pdf_2", out, temp.path()), 0, 595);
    testing::Picture poppler = testing::render_with_poppler(out, 1);
    size_t ink_ours = 0, ink_poppler = 0;
    for (int y = 842 - 600 - 14; y < 842 - 600 + 4; ++y)
      for (int x = 95; x < 200; ++x) {
        ink_ours += ours.at(x, y)[1] < 128;
        ink_poppler += poppler.at(x, y)[1] < 128;
      }
    EXPECT_GT(ink_poppler, 40u);
    EXPECT_NEAR(static_cast<double>(ink_ours), static_cast<double>(ink_poppler), ink_poppler * 0.15);
  }
}

// A file can carry any program under the mark of an installed font: what the document's edits
// draw with is cut again from the installed file before it serves.
TEST_F(AddText, AProgramFoundUnderAFontsMarkIsCutAgainBeforeItServes) {
  auto read = [](const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  };
  const char serif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  const std::vector<unsigned char> impostor = read("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(impostor.empty());
  // Even the tag is the one the subset cut for what the impostor maps would have.
  const std::u32string theirs = mapped_characters(impostor), ours = mapped_characters(read(serif));
  std::u32string both;
  std::set_intersection(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(both));
  const std::string tag = subset_tag(std::get<FontBytes>(subset_font_for_text(read(serif), both)));
  FPDF_FONT forged = pdfium().FolvaneText_LoadSubsetFont(doc().pdf.handle(), impostor.data(),
                                                      static_cast<unsigned>(impostor.size()), tag.c_str(),
                                                      font_source_name(read(serif)).c_str());
  ASSERT_NE(forged, nullptr);
  doc().pdf.keep_font(forged);
  app_core::NewText line = new_text("Serif words", "Liberation Serif");
  ASSERT_TRUE(add_text(state, "pdf_1", 0, line));
  fs::path out = save("forged.pdf");
  expect_one_tagged_subset(out, "LiberationSerif");
  EXPECT_EQ(tool("pdffonts " + testing::quoted(out)).find("DejaVuSans"), std::string::npos);
  EXPECT_NE(tool("pdftotext -raw " + testing::quoted(out) + " -").find("Serif words"), std::string::npos);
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
