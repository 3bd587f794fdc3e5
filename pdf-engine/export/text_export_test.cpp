/*
 * Checks the text export at three depths: plain functions on hand-made characters and boxes, page
 * reading on opened PDFs, and one run through the dispatcher that compares the bytes of the
 * written file. The page-reading tests share one path: open a file as pdf_1, look the document up
 * in the engine state by that id, and hand it to read_page_lines. Opening has to succeed first, or
 * the lookup has nothing to find. Most of the PDFs are assembled in memory, so that the drawing
 * order and character codes under test are exact. An empty PageRecognizer turns recognition off.
 */
#include "export/text_export.hpp"

#include <fstream>
#include <iterator>
#include <optional>

#include "core/app_core.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/open_document.hpp"
#include "testing/dispatch_fixture.hpp"

namespace pdf_engine::testing {
namespace {

std::vector<char32_t> chars(std::u32string_view text) { return {text.begin(), text.end()}; }

TEST(LinesFromCharacters, BreaksTrimsAndDropsEmptyLines) {
  struct Case {
    std::u32string text;
    std::vector<std::string> lines;
  };
  // A no-break space counts as white space at the ends of a line, so a line of three of them
  // vanishes, yet between words it is kept. Two CR LF pairs in a row leave an empty line between
  // the words, which drops out.
  const std::vector<Case> cases = {
      {U"  Hello \r\n\r\nWorld", {"Hello", "World"}},
      {U"A\nB", {"A", "B"}},
      {U"   \r\n \t \n", {}},
      {U"\u00a0\u00a0\u00a0\nx", {"x"}},
      {U"one\u00a0two", {"one\u00a0two"}},
      {U"caf\u00e9 \U0001F600", {"caf\u00e9 \U0001F600"}},
      {U"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    for (const auto& line : c.lines) expected.push_back(line);
    EXPECT_EQ(lines_from_characters(chars(c.text)), expected);
  }
  // Values that are not Unicode scalar values are skipped.
  EXPECT_EQ(lines_from_characters({U'a', 0xD800, U'b', 0x110000, U'c'}), std::vector<std::string>{"abc"});
}

// Lines a later white-out hides (`covered`) and lines drawn after it: each case's lines by name,
// in the library's order, and the order they read in.
TEST(InReadingOrder, WordsOverCoveredWordsTakeTheirPlace) {
  // A line with only `covered` is wholly hidden; one with both boxes still shows some words beside
  // the hidden ones.
  struct Line {
    const char* name;
    std::optional<app_core::Rect> shown, covered;
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    std::string order;
  };
  // Boxes run left, bottom, right, top, with y growing upwards. new_middle lies inside middle (72
  // to 250 within 72 to 300, 681 to 690 within 680 to 692). other_column has the same heights but
  // begins at 320, past the cover's right edge at 300, so only the horizontal gap keeps it from
  // moving.
  const app_core::Rect top{72, 700, 300, 712}, middle{72, 680, 300, 692}, bottom{72, 660, 300, 672};
  const app_core::Rect new_middle{72, 681, 250, 690}, other_column{320, 681, 500, 690}, footer{72, 40, 200, 50};
  // Hidden lines appear in the expected orders too, since reordering moves lines and drops none.
  // In the case covered twice, O lies over the covers of both B and N and goes after B, the
  // earlier one; N shows nothing, so it stays where it was drawn, giving BOCN.
  const std::vector<Case> cases = {
      {"nothing covered", {{"A", top, {}}, {"B", middle, {}}, {"C", bottom, {}}, {"D", footer, {}}}, "ABCD"},
      {"new words over the middle line", {{"A", top, {}}, {"B", {}, middle}, {"C", bottom, {}}, {"N", new_middle, {}}},
       "ABNC"},
      {"a footer drawn last stays last", {{"A", top, {}}, {"B", {}, middle}, {"N", new_middle, {}}, {"F", footer, {}}},
       "ABNF"},
      {"beside the cover, in another column", {{"A", top, {}}, {"B", {}, middle}, {"C", bottom, {}}, {"X", other_column, {}}},
       "ABCX"},
      {"two lines over one cover keep their order",
       {{"B", {}, middle}, {"C", bottom, {}}, {"N", new_middle, {}}, {"M", app_core::Rect{260, 681, 299, 690}, {}}},
       "BNMC"},
      {"covered again: the newest words read where the first stood",
       {{"B", {}, middle}, {"C", bottom, {}}, {"N", {}, new_middle}, {"O", new_middle, {}}}, "BOCN"},
      {"part of a line covered, its shown words stay first",
       {{"A", app_core::Rect{72, 680, 150, 692}, app_core::Rect{160, 680, 300, 692}}, {"C", bottom, {}},
        {"N", app_core::Rect{160, 681, 290, 690}, {}}},
       "ANC"},
      {"words drawn before the cover do not move", {{"N", new_middle, {}}, {"A", top, {}}, {"B", {}, middle}}, "NAB"},
  };
  for (const Case& c : cases) {
    std::vector<ShownLine> lines;
    for (const Line& line : c.lines) {
      std::u32string name;
      for (const char* p = line.name; *p; ++p) name += static_cast<char32_t>(*p);
      lines.push_back({name, line.shown, line.covered});
    }
    std::string order;
    // One character can stand for the whole line because the names are single ASCII letters, which
    // also makes the narrowing to char lossless.
    for (const ShownLine& line : in_reading_order(lines)) order += static_cast<char>(line.text.at(0));
    EXPECT_EQ(order, c.order) << c.what;
  }
}

using TextExport = EngineTest;

// Builds a PDF with one page per text. Objects 1 to 3 are the catalog, the page tree and the
// shared font; page i takes object 4 + 2i and its content the number after it, so three pages sit
// at 4, 6 and 8. The references are written from these numbers, so the order of the push_back
// calls must match them.
std::string text_page_pdf(const std::vector<std::string>& page_texts) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (std::size_t i = 0; i < page_texts.size(); ++i) {
    const std::size_t page_object = 4 + i * 2;
    kids += std::to_string(page_object) + " 0 R ";
    // An empty text gives a page that draws a blue square and no characters. Other texts go into
    // the PDF string unescaped, so they must not hold a backslash or an unbalanced parenthesis.
    const std::string content =
        page_texts[i].empty() ? "0 0 1 rg 100 100 50 50 re f" : "BT /F1 24 Tf 72 700 Td (" + page_texts[i] + ") Tj ET";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(page_object + 1) + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  // The list of kids is complete only after the loop; the empty string held this slot so that the
  // later objects kept their numbers.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(page_texts.size()) + " >>";
  return make_pdf(objects);
}

TEST_F(TextExport, PagesWithoutTextGoToTheRecognizer) {
  write_bytes(dir.path / "three.pdf", text_page_pdf({"First page", "", "Third page"}));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "three.pdf", std::nullopt));
  Document& document = state.documents.at("pdf_1");

  auto without = read_page_lines(*state.library, document, PageRecognizer{});
  ASSERT_TRUE(without) << error_text(without.error());
  EXPECT_EQ(*without, (std::vector<std::vector<std::string>>{{"First page"}, {}, {"Third page"}}));

  // The count shows that the two pages with text never reach the recognizer. The empty string it
  // returns must be gone from the result, so recognised lines are filtered as well.
  int calls = 0;
  std::uint64_t seen_width = 0;
  const PageRecognizer reads = [&](const RegionPicture& region) -> EngineResult<std::vector<std::string>> {
    ++calls;
    seen_width = region.width;
    return std::vector<std::string>{"seen words", ""};
  };
  auto recognised = read_page_lines(*state.library, document, reads);
  ASSERT_TRUE(recognised);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen_width, 1836u);  // 612 points at 3 pixels per point
  EXPECT_EQ((*recognised)[1], std::vector<std::string>{"seen words"});

  const PageRecognizer fails = [](const RegionPicture&) -> EngineResult<std::vector<std::string>> {
    return engine_failure("That part of the page is too large to read at once: drag a smaller box.");
  };
  auto failed = read_page_lines(*state.library, document, fails);
  ASSERT_TRUE(failed);
  EXPECT_TRUE((*failed)[1].empty());
}

TEST_F(TextExport, ReadsARealDocument) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), std::nullopt));
  auto pages = read_page_lines(*state.library, state.documents.at("pdf_1"), PageRecognizer{});
  ASSERT_TRUE(pages) << error_text(pages.error());
  ASSERT_EQ(pages->size(), 4u);
  for (const auto& page : *pages) {
    EXPECT_FALSE(page.empty());
    for (const auto& line : page) {
      EXPECT_FALSE(line.empty());
      // Going through unsigned char keeps a byte from 0x80 up within 0xFF; a signed char would
      // widen to a huge code point.
      EXPECT_FALSE(is_white_space(static_cast<unsigned char>(line.front())));
      EXPECT_FALSE(is_white_space(static_cast<unsigned char>(line.back())));
    }
  }
}

// A page whose ToUnicode map gives code 0xA0 a no-break space: the export keeps U+00A0 inside
// the line, as the file says, rather than an ordinary space.
TEST_F(TextExport, KeepsANoBreakSpaceTheFileMapsTo) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /NBSP def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "3 beginbfrange <20> <7E> <0020> <A0> <A0> <00A0> <A1> <A1> <00A1> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  // The compiler turns \240 into the single byte 0xA0, so the page holds the raw code, not a PDF
  // escape. An octal escape ends after three digits, whereas a hex one would also swallow the "ba"
  // of "bar".
  const std::string content = "BT /F1 24 Tf 72 700 Td (foo\240bar) Tj ET";
  write_bytes(dir.path / "nbsp.pdf",
              make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                        "/Resources << /Font << /F1 5 0 R >> >> >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding "
                        "/ToUnicode 6 0 R >>",
                        "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream"}));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "nbsp.pdf", std::nullopt));
  auto pages = read_page_lines(*state.library, state.documents.at("pdf_1"), PageRecognizer{});
  ASSERT_TRUE(pages) << error_text(pages.error());
  EXPECT_EQ(*pages, (std::vector<std::vector<std::string>>{{"foo\u00a0bar"}}));
}

// A page edited by a white-out and new words drawn at the end of its content, as another editor
// writes them: the export reads the new words in the covered line's place, and the footer drawn
// after them stays at the end.
TEST_F(TextExport, NewWordsOverAWhiteOutReadWhereTheCoveredLineWas) {
  // Td moves are relative, so the baselines are 700, 680 and 660. The white rectangle spans 70 to
  // 270 across and 676 to 692 up, which hides only the second line. "0 g" returns to black before
  // the new words, and the new BT resets the position, so 72 680 is absolute again.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (First line) Tj 0 -20 Td (Second line) Tj 0 -20 Td (Third line) Tj ET "
      "1 g 70 676 200 16 re f 0 g BT /F1 12 Tf 72 680 Td (New words) Tj ET BT /F1 10 Tf 72 40 Td (Footer) Tj ET";
  write_bytes(dir.path / "white-out.pdf",
              make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                        "/Resources << /Font << /F1 5 0 R >> >> >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  ASSERT_TRUE(open_document(state, "pdf_1", dir.path / "white-out.pdf", std::nullopt));
  auto pages = read_page_lines(*state.library, state.documents.at("pdf_1"), PageRecognizer{});
  ASSERT_TRUE(pages) << error_text(pages.error());
  EXPECT_EQ(*pages, (std::vector<std::vector<std::string>>{{"First line", "New words", "Third line", "Footer"}}));
}

TEST(TextExportDispatch, ThroughTheDispatcherIntoAFile) {
  TempDir dir;
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  write_bytes(dir.path / "two.pdf", text_page_pdf({"A", "C"}));
  const app_core::Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "two.pdf") + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);
  const fs::path out = dir.path / "two.txt";
  const app_core::Reply reply =
      call(*core, "pdf_export_text", "{\"id\":\"pdf_1\",\"path\":" + json_path(out) + "}");
  ASSERT_TRUE(reply.is_json()) << (reply.is_error() ? reply.error_sentence() : "bytes");
  // Binary mode keeps the CR LF pairs as written on every platform.
  std::ifstream in(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file starts with a UTF-8 byte order mark, an empty line separates the pages, and nothing
  // follows the last one. The literal is split because "A" is a hex digit and would otherwise join
  // the \xBF escape.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF" "A\r\n\r\nC");
}

}  // namespace
}  // namespace pdf_engine::testing
