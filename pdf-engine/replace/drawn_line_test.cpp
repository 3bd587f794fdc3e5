#include "replace/drawn_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>

#include "editor/document_page.hpp"
#include "fonts/unicode_text.hpp"
#include "testing/ocr_test_pages.hpp"
#include "replace/letters_layout.hpp"
#include "replace/page_objects.hpp"
#include "replace/paper_cover.hpp"
#include "replace/picked_block.hpp"
#include "replace/replace_test_pages.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Align;
using app_core::BlockLine;

const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Writes no Greek.
const fs::path kKaushanScript = "/usr/share/fonts/opentype/kaushanscript/KaushanScript-Regular.otf";

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct PageObjectFacts {
  int type = 0;
  int render_mode = -1;  // text only
  unsigned red = 0, green = 0, blue = 0;
};

PageObjectFacts object_facts(FPDF_PAGE page, int index) {
  const PdfiumCalls& library = pdfium();
  FPDF_PAGEOBJECT object = library.FPDFPage_GetObject(page, index);
  PageObjectFacts facts;
  if (object == nullptr) return facts;
  facts.type = library.FPDFPageObj_GetType(object);
  if (facts.type == FPDF_PAGEOBJ_TEXT) {
    facts.render_mode = library.FPDFTextObj_GetTextRenderMode(object);
    unsigned alpha = 0;
    library.FPDFPageObj_GetFillColor(object, &facts.red, &facts.green, &facts.blue, &alpha);
  }
  return facts;
}

const fs::path kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// A scan of a corpus page, an image-only page, with its lines as the source's text reads them:
// by default an office letter on A4 set in DejaVu Sans 10.
class DrawnLine : public EngineTest {
 protected:
  virtual fs::path source() const {
    return corpus("002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf");
  }

  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    const fs::path scan = scanned_pdf(source(), 1, 300, fs::path(FOLVANE_OCR_TEST_CACHE));
    document = &open_test_document(state, "pdf_1", scan, dir.path / "undo");
    auto loaded = load_document_page(pdfium(), document->pdf.handle(), 0);
    ASSERT_TRUE(loaded) << error_text(loaded.error());
    page.emplace(std::move(loaded).value());
    page_height = pdfium().FPDF_GetPageHeightF(page->get());
    for (const ReadLine& read : read_lines_with_mutool(source(), 1)) {
      BlockLine line;
      line.text = read.text;
      line.rect = {static_cast<float>(read.left), page_height - static_cast<float>(read.bottom),
                   static_cast<float>(read.right), page_height - static_cast<float>(read.top)};
      line.baseline = page_height - static_cast<float>(read.baseline);
      line.size = static_cast<float>(read.size);
      lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 7u);
    context.page_right = pdfium().FPDF_GetPageWidthF(page->get());
    context.notes = &notes;
    context.block_font_name = "DejaVuSans";
  }
  void TearDown() override { page.reset(); }

  // The line covered in white, as the block does before it sets the new text.
  void cover(const BlockLine& line) {
    ASSERT_TRUE(cover_rect(pdfium(), page->get(), line_box(line), {255, 255, 255, 255}));
  }

  void use_fonts(const std::vector<fs::path>& files, const std::vector<std::string>& families) {
    context.fonts.clear();
    for (std::size_t i = 0; i < files.size(); ++i) context.fonts.push_back({files[i], families[i]});
    context.first_family = families.empty() ? std::nullopt : std::optional<std::string>(families.front());
  }

  // Cut once for the test program from each scan.
  void use_page_letters(const fs::path& layout_font = kDejaVuSans) {
    static std::map<fs::path, std::shared_ptr<const PageLetters>> cut;
    std::shared_ptr<const PageLetters>& letters = cut[source()];
    if (letters == nullptr) {
      auto made = page_letters_for(pdfium(), *document, 0);
      ASSERT_TRUE(made) << error_text(made.error());
      letters = *made;
    }
    context.page_letters = letters;
    context.font_bytes = file_bytes(layout_font);
    context.from_page = true;
  }

  int object_count() { return pdfium().FPDFPage_CountObjects(page->get()); }

  // The document as saved, rendered by Poppler over `box` (page points) at 300 dots per inch and
  // read by the tesseract command as one line.
  std::string read_back(const PageRect& box) {
    EXPECT_TRUE(pdfium().FPDFPage_GenerateContent(page->get()));
    const std::vector<unsigned char> bytes = document_bytes(*document);
    const fs::path saved = dir.path / "edited.pdf";
    write_bytes(saved, std::string(bytes.begin(), bytes.end()));
    const double dpi = 300, k = dpi / 72.0;
    const auto px = [&](double points) { return std::to_string(static_cast<long>(points * k)); };
    const fs::path picture = dir.path / "line";
    const CommandResult rendered =
        run_command("pdftoppm -r 300 -gray -png -singlefile -x " + px(box.left) + " -y " +
                    px(page_height - box.top) + " -W " + px(box.right - box.left) + " -H " +
                    px(box.top - box.bottom) + " " + quoted(saved) + " " + quoted(picture));
    EXPECT_EQ(rendered.status, 0);
    const CommandResult read = run_command("OMP_THREAD_LIMIT=1 tesseract " + quoted(fs::path(picture.string() + ".png")) +
                                           " - --psm 7 2>/dev/null");
    EXPECT_EQ(read.status, 0);
    return std::string(trim_unicode_white_space(read.output));
  }

  // What pdftotext reads inside the box (the text layer).
  std::string text_layer(const PageRect& box) {
    const fs::path saved = dir.path / "edited.pdf";
    const auto n = [](float v) { return std::to_string(static_cast<long>(v)); };
    const CommandResult read =
        run_command("pdftotext -x " + n(box.left) + " -y " + n(page_height - box.top) + " -W " +
                    n(box.right - box.left) + " -H " + n(box.top - box.bottom) + " " + quoted(saved) + " -");
    return std::string(trim_unicode_white_space(read.output));
  }

  // Where the ink of the covered line starts and ends in the engine's rendering at about 4 pixels
  // a point, from half a point outside its edges (inside the cover), in page points.
  std::pair<float, float> rendered_ink_span(const BlockLine& line) {
    EXPECT_TRUE(pdfium().FPDFPage_GenerateContent(page->get()));
    const PageRect box = line_box(line);
    const float left = line.rect.left - 0.5f, right = line.rect.right + 0.5f;
    auto region = render_page_region(pdfium(), page->get(), nullptr, left, box.bottom, right, box.top, 4.0f);
    EXPECT_TRUE(region);
    std::optional<std::uint64_t> first, last;
    for (std::uint64_t row = 0; region && row < region->height; ++row) {
      for (std::uint64_t column = 0; column < region->width; ++column) {
        const std::uint8_t* bgra = &region->pixels[(row * region->width + column) * 4];
        // More than a tenth of full ink.
        if (bgra[0] >= 229 && bgra[1] >= 229 && bgra[2] >= 229) continue;
        if (!first || column < *first) first = column;
        if (!last || column > *last) last = column;
      }
    }
    EXPECT_TRUE(first && last);
    // The rendering's scale is the nearest to 4 that gives the page whole pixels.
    const auto at = [&](std::uint64_t column) {
      return region->box_left + (region->origin_x + static_cast<float>(column)) / region->scale;
    };
    if (!region) return {};
    return {at(first.value_or(0)), at(last.value_or(0) + 1)};
  }

  Document* document = nullptr;
  std::optional<LoadedPage> page;
  float page_height = 0;
  std::vector<BlockLine> lines;
  NoteList notes;
  DrawnLineContext context;
};

TEST_F(DrawnLine, RealTextIsSetInTheFirstFontInTheInkColourOnTheKeptEdge) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  context.ink = {170, 20, 20};
  context.stretch = 0.9f;
  const struct {
    Align align;
    std::size_t line;
  } cases[] = {{Align::Left, 6}, {Align::Right, 5}, {Align::Center, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(app_core::align_name(c.align));
    context.align = c.align;
    const BlockLine& line = lines[c.line];
    cover(line);
    const int before = object_count();
    ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "quiet harbour lights", line, line.baseline));
    ASSERT_EQ(object_count(), before + 1);
    const PageObjectFacts made = object_facts(page->get(), before);
    EXPECT_EQ(made.type, FPDF_PAGEOBJ_TEXT);
    EXPECT_EQ(made.render_mode, FPDF_TEXTRENDERMODE_FILL);
    EXPECT_EQ(made.red, 170u);
    EXPECT_EQ(made.green, 20u);
    EXPECT_EQ(made.blue, 20u);
    // At the line's size, 0.9 times as wide as the font's own letters.
    FS_MATRIX matrix{};
    ASSERT_TRUE(pdfium().FPDFPageObj_GetMatrix(pdfium().FPDFPage_GetObject(page->get(), before), &matrix));
    float size = 0;
    ASSERT_TRUE(pdfium().FPDFTextObj_GetFontSize(pdfium().FPDFPage_GetObject(page->get(), before), &size));
    EXPECT_NEAR(size * matrix.a, line.size * 0.9f, 1e-3);
    EXPECT_NEAR(size * matrix.d, line.size, 1e-3);
    auto placed = page_object_rect(pdfium(), page->get(), before);
    ASSERT_TRUE(placed);
    switch (c.align) {
      case Align::Left: EXPECT_NEAR(placed->left, line.rect.left, 0.02); break;
      case Align::Right: EXPECT_NEAR(placed->right, line.rect.right, 0.02); break;
      case Align::Center:
        EXPECT_NEAR(placed->left + placed->right, line.rect.left + line.rect.right, 0.04);
        break;
    }
    EXPECT_EQ(read_back(line_box(line)), "quiet harbour lights");
    EXPECT_EQ(text_layer(line_box(line)), "quiet harbour lights");
  }
  EXPECT_TRUE(notes.texts().empty());
}

TEST_F(DrawnLine, RealTextFallsToTheNextFontThatWritesItAndSaysSo) {
  use_fonts({kKaushanScript, kDejaVuSans}, {"Kaushan Script", "DejaVu Sans"});
  const BlockLine& line = lines[6];
  cover(line);
  ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "Ωmega", line, line.baseline));
  EXPECT_EQ(notes.texts(), std::vector<std::string>{"DejaVuSans is not on this computer, so the text is set in DejaVu Sans."});

  // A text the first font writes gives no note.
  NoteList fresh;
  context.notes = &fresh;
  ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "omega", lines[5], lines[5].baseline));
  EXPECT_TRUE(fresh.texts().empty());

  // None writes it: the chooser's sentence.
  use_fonts({kKaushanScript}, {"Kaushan Script"});
  auto failed = set_drawn_line(context, *document, page->get(), "Ωmega", line, line.baseline);
  ASSERT_FALSE(failed);
  EXPECT_EQ(error_text(failed.error()), "No font on this computer writes that text.");
}

TEST_F(DrawnLine, RealTextRunningPastThePageEdgeIsSetWithANote) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  BlockLine line = lines[6];
  line.rect.left = context.page_right - 20;
  ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "far too long for the space left", line, line.baseline));
  EXPECT_EQ(notes.texts(), std::vector<std::string>{kPastTheEdgeNote});
}

TEST_F(DrawnLine, PageLettersPutTheInkOnTheKeptEdgeWithAnInvisibleTextLayer) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  ASSERT_NO_FATAL_FAILURE(use_page_letters());
  for (const Align align : {Align::Left, Align::Right}) {
    SCOPED_TRACE(app_core::align_name(align));
    context.align = align;
    const BlockLine& line = lines[align == Align::Left ? 6 : 5];
    cover(line);
    const int before = object_count();
    ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "made of stone", line, line.baseline));
    ASSERT_EQ(object_count(), before + 2);
    EXPECT_EQ(object_facts(page->get(), before).type, FPDF_PAGEOBJ_IMAGE);
    const PageObjectFacts layer = object_facts(page->get(), before + 1);
    EXPECT_EQ(layer.type, FPDF_PAGEOBJ_TEXT);
    EXPECT_EQ(layer.render_mode, FPDF_TEXTRENDERMODE_INVISIBLE);

    const auto [ink_left, ink_right] = rendered_ink_span(line);
    // To the pixel of the rendering, whose grid drifts from the picture's by a tenth of a pixel
    // across the page.
    if (align == Align::Left) {
      EXPECT_NEAR(ink_left, line.rect.left, 0.26f);
    } else {
      EXPECT_NEAR(ink_right, line.rect.right, 0.26f);
    }
    EXPECT_EQ(read_back(line_box(line)), "made of stone");
    EXPECT_EQ(text_layer(line_box(line)), "made of stone");
  }
  // Every letter came from the page: "f" excepted, which the page lacks.
  EXPECT_EQ(context.missing_letters, U"ff");
  EXPECT_TRUE(notes.texts().empty());
}

TEST_F(DrawnLine, PageLettersTheScanLacksAreDrawnFromTheFontAndListedEachTime) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  ASSERT_NO_FATAL_FAILURE(use_page_letters());
  const BlockLine& line = lines[6];
  cover(line);
  context.missing_letters = U"z";  // an earlier line's
  ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "www wax", line, line.baseline));
  EXPECT_EQ(context.missing_letters, U"zwwwwx");
  EXPECT_EQ(read_back(line_box(line)), "www wax");
}

TEST_F(DrawnLine, PageLettersWithoutAFontForTheTextLayerGiveThePictureAlone) {
  use_fonts({}, {});
  ASSERT_NO_FATAL_FAILURE(use_page_letters());
  const BlockLine& line = lines[6];
  cover(line);
  const int before = object_count();
  ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "made of stone", line, line.baseline));
  ASSERT_EQ(object_count(), before + 1);
  EXPECT_EQ(object_facts(page->get(), before).type, FPDF_PAGEOBJ_IMAGE);
  EXPECT_EQ(read_back(line_box(line)), "made of stone");
  EXPECT_EQ(text_layer(line_box(line)), "");
}

TEST_F(DrawnLine, PageLettersFailuresAddNothing) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  ASSERT_NO_FATAL_FAILURE(use_page_letters());
  const BlockLine& line = lines[6];
  const int before = object_count();
  // A zero-width space has a glyph without an outline.
  auto nothing = set_drawn_line(context, *document, page->get(), "\u200B\u200B", line, line.baseline);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(error_text(nothing.error()), kNothingToDraw);

  context.font_bytes = std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
  auto unread = set_drawn_line(context, *document, page->get(), "made", line, line.baseline);
  ASSERT_FALSE(unread);
  EXPECT_EQ(error_text(unread.error()), kLayoutFontDidNotLoad);
  EXPECT_EQ(object_count(), before);
  EXPECT_TRUE(context.missing_letters.empty());
}

// The size and stretch come with the block from the interface: values no pick gives add nothing.
TEST_F(DrawnLine, SizesAndStretchesThatAreNotPositiveNumbersAreRefused) {
  use_fonts({kDejaVuSans}, {"DejaVu Sans"});
  const float nan = std::nanf(""), inf = INFINITY;
  const struct {
    float size, stretch, baseline;
  } cases[] = {{nan, 1, 100}, {inf, 1, 100}, {0, 1, 100}, {-10, 1, 100},
               {10, nan, 100}, {10, inf, 100}, {10, 0, 100}, {10, -1, 100}, {10, 1, nan}};
  const int before = object_count();
  for (const bool letters : {false, true}) {
    if (letters) {
      ASSERT_NO_FATAL_FAILURE(use_page_letters());
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.size << " " << c.stretch << " " << c.baseline << " " << letters);
      BlockLine line = lines[6];
      line.size = c.size;
      context.stretch = c.stretch;
      auto refused = set_drawn_line(context, *document, page->get(), "made", line, c.baseline);
      ASSERT_FALSE(refused);
      EXPECT_EQ(error_text(refused.error()), kUnusableBlockSentence);
    }
  }
  EXPECT_EQ(object_count(), before);
}

// A US Letter page renders at exactly 4 pixels a point, the resolution its letters were cut at:
// with the kept edge and the baseline on whole points, the picture's pixels fall on the
// rendering's, and the ink's edge can be seen exactly where the old line's was.
class DrawnLineOnALetterPage : public DrawnLine {
 protected:
  fs::path source() const override { return corpus("021-pdfa/crazyones-pdfa.pdf"); }
};

TEST_F(DrawnLineOnALetterPage, PageLettersInkStartsOrEndsExactlyOnTheKeptEdge) {
  // The page is set in a face this computer lacks: many glyphs of the layout font find no letter
  // of the page, but the ones at both ends of the text do, blank margins and all.
  use_fonts({kDejaVuSerif}, {"DejaVu Serif"});
  ASSERT_NO_FATAL_FAILURE(use_page_letters(kDejaVuSerif));
  for (const Align align : {Align::Left, Align::Right}) {
    SCOPED_TRACE(app_core::align_name(align));
    context.align = align;
    context.missing_letters.clear();
    BlockLine line = lines[align == Align::Left ? 4 : 5];
    line.rect.left = std::round(line.rect.left);
    line.rect.right = std::round(line.rect.right);
    line.baseline = std::round(line.baseline);
    cover(line);
    ASSERT_TRUE(set_drawn_line(context, *document, page->get(), "hot tooth", line, line.baseline));
    EXPECT_EQ(context.missing_letters.find_first_of(U"ht"), std::u32string::npos);
    const auto [ink_left, ink_right] = rendered_ink_span(line);
    if (align == Align::Left) {
      EXPECT_FLOAT_EQ(ink_left, line.rect.left);
    } else {
      EXPECT_FLOAT_EQ(ink_right, line.rect.right);
    }
  }
}

}  // namespace
}  // namespace pdf_engine::testing
