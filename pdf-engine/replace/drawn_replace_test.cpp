// Replacing text read from a picture from the pick to the saved file: scans of corpus pages
// and Tesseract's own PDF (a scan under an invisible text layer) through pdf_pick and
// pdf_replace, judged by the tesseract command on Poppler's rendering of the edited line and by
// pdftotext; and the page's letters cut once for two replacements on a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "core/app_core.hpp"
#include "editor/marks.hpp"
#include "testing/ocr_test_pages.hpp"
#include "editor/page_geometry.hpp"
#include "ocr/picture_pick.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "replace/drawn_block.hpp"
#include "replace/page_letters_store.hpp"
#include "replace/picked_block.hpp"
#include "testing/dispatch_fixture.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Block;
using app_core::JsonValue;

const char* const kLibreOfficePage = "002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf";

fs::path ocr_cache() { return fs::path(FOLVANE_OCR_TEST_CACHE); }

// Letters and digits only, in lower case: what a reading is compared by.
std::string letters_only(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  }
  return out;
}

bool reads(const std::string& haystack, const std::string& needle) {
  return letters_only(haystack).find(letters_only(needle)) != std::string::npos;
}

// The middle of a line read by mutool, as a click in page coordinates (y upwards).
app_core::PointArea middle_of(const ReadLine& line, double page_height) {
  return {static_cast<float>((line.left + line.right) / 2),
          static_cast<float>(page_height - (line.top + line.baseline) / 2)};
}

struct PageSize {
  double width = 0;
  double height = 0;
};

PageSize page_size_of(const fs::path& pdf) {
  const std::string info = run_command("pdfinfo " + quoted(pdf)).output;
  PageSize size;
  const auto at = info.find("Page size:");
  if (at != std::string::npos) std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &size.width, &size.height);
  return size;
}

double page_height_of(const fs::path& pdf) { return page_size_of(pdf).height; }

// What the tesseract command reads in Poppler's 300 dpi rendering of page 1 across its whole
// width between `top` and `bottom` (points from the page's top edge).
std::string tesseract_reads(const fs::path& pdf, double top, double bottom, const fs::path& folder) {
  const double left = 0, right = page_size_of(pdf).width;
  const auto px = [](double points) { return std::to_string(static_cast<long>(points * 300 / 72)); };
  const fs::path stem = folder / (pdf.stem().string() + "-region");
  const CommandResult rendered = run_command("pdftoppm -q -r 300 -f 1 -l 1 -gray -singlefile -png -x " + px(left) +
                                             " -y " + px(top) + " -W " + px(right - left) + " -H " +
                                             px(bottom - top) + " " + quoted(pdf) + " " + quoted(stem));
  EXPECT_EQ(rendered.status, 0);
  return run_command("OMP_THREAD_LIMIT=1 tesseract " + quoted(fs::path(stem.string() + ".png")) +
                     " - --psm 6 2>/dev/null")
      .output;
}

std::string pdftotext_of(const fs::path& pdf) { return run_command("pdftotext -q -raw " + quoted(pdf) + " -").output; }

// The first line mutool reads whose text holds at least `words` words.
const ReadLine* line_with_words(const std::vector<ReadLine>& lines, std::size_t words, std::size_t skip = 0) {
  for (const ReadLine& line : lines) {
    if (static_cast<std::size_t>(std::count(line.text.begin(), line.text.end(), ' ')) + 1 < words) continue;
    if (skip-- == 0) return &line;
  }
  return nullptr;
}

// pdf_open, pdf_pick, pdf_replace and pdf_save through the dispatcher and its engine thread.
class DrawnReplaceDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  }
  // Opens a copy of the file; later calls go to it.
  void open(const fs::path& pdf) {
    const fs::path copy = dir.path / ("page-" + std::to_string(++opened_count) + ".pdf");
    fs::copy_file(pdf, copy);
    const app_core::Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(copy) + "}");
    ASSERT_TRUE(opened.is_json()) << reply_text(opened);
    const JsonValue* opened_id = opened.json_value().find("id");
    ASSERT_TRUE(opened_id != nullptr && opened_id->is_string()) << reply_text(opened);
    id = opened_id->as_string();
  }
  // The block pdf_pick reads at the point, as the interface holds it.
  JsonValue pick(const app_core::PointArea& at) {
    const std::string args = "{\"id\":\"" + id + R"(","page":0,"area":{"kind":"point","x":)" + std::to_string(at.x) +
                             ",\"y\":" + std::to_string(at.y) + "}}";
    const app_core::Reply reply = call(*core, "pdf_pick", args);
    EXPECT_TRUE(reply.is_json()) << reply_text(reply);
    if (!reply.is_json()) return {};
    const JsonValue* block = reply.json_value().find("block");
    EXPECT_TRUE(block != nullptr && block->is_object()) << reply_text(reply);
    return block != nullptr ? *block : JsonValue();
  }
  // pdf_replace with the picked block, the user's choice of page letters set the way the
  // floating editor sets it.
  app_core::Reply replace(JsonValue block, const std::string& text, bool from_page) {
    auto object = block.as_object();
    auto drawn = object.at("drawn").as_object();
    drawn["fromPage"] = JsonValue(from_page);
    object["drawn"] = JsonValue(std::move(drawn));
    const JsonValue args(JsonValue::Object{{"id", JsonValue(id)},
                                           {"block", JsonValue(std::move(object))},
                                           {"texts", JsonValue(JsonValue::Array{JsonValue(text)})},
                                           {"align", JsonValue("LEFT")}});
    return call(*core, "pdf_replace", app_core::write_json(args));
  }
  fs::path save() {
    const fs::path out = dir.path / (id + "-saved.pdf");
    const app_core::Reply saved =
        call(*core, "pdf_save", "{\"id\":\"" + id + "\",\"path\":" + json_path(out) + "}");
    EXPECT_TRUE(saved.is_json()) << reply_text(saved);
    return out;
  }

  TempDir dir;
  std::shared_ptr<app_core::AppCore> core;
  std::string id;
  int opened_count = 0;
};

TEST_F(DrawnReplaceDispatch, AScannedLineReplacedInAnInstalledFontAndInThePagesLettersReadsBack) {
  struct Case {
    const char* page;  // in the corpus; its first page, scanned at 300 dpi
    bool from_page;
    const char* text;
    const char* note;  // none: no note
  };
  const Case cases[] = {
      {kLibreOfficePage, false, "Quarterly figures were checked twice", nullptr},
      // Words in letters the page has: every one is cut from it, so the note names none missing.
      {kLibreOfficePage, true, "dolor magna sit amet", "Set in letters cut from this page."},
      {"004-pdflatex-4-pages/pdflatex-4-pages.pdf", false, "Quarterly figures were checked twice", nullptr},
      {"004-pdflatex-4-pages/pdflatex-4-pages.pdf", true, "the letters show information", "Set in letters cut from this page."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + ": " + c.text);
    const fs::path source = corpus(c.page);
    const fs::path scan = scanned_pdf(source, 1, 300, ocr_cache());
    const std::vector<ReadLine> lines = read_lines_with_mutool(source, 1);
    const ReadLine* line = line_with_words(lines, 8);
    ASSERT_NE(line, nullptr);
    const double height = page_height_of(scan);
    ASSERT_NO_FATAL_FAILURE(open(scan));
    const JsonValue block = pick(middle_of(*line, height));
    ASSERT_TRUE(block.is_object());
    const app_core::Reply replaced = replace(block, c.text, c.from_page);
    ASSERT_TRUE(replaced.is_json()) << reply_text(replaced);
    const JsonValue* note = replaced.json_value().find("note");
    ASSERT_NE(note, nullptr);
    if (c.note == nullptr) {
      EXPECT_TRUE(note->is_null()) << reply_text(replaced);
    } else {
      ASSERT_TRUE(note->is_string()) << reply_text(replaced);
      EXPECT_EQ(note->as_string(), c.note);
    }
    EXPECT_NE(reply_text(replaced).find("\"edits\":1"), std::string::npos) << reply_text(replaced);

    const fs::path saved = save();
    EXPECT_EQ(run_command("qpdf --check " + quoted(saved) + " >/dev/null 2>&1").status, 0);
    const std::string read = tesseract_reads(saved, line->top - 3, line->bottom + 3, dir.path);
    EXPECT_TRUE(reads(read, c.text)) << "tesseract read: " << read;
    EXPECT_FALSE(reads(read, line->text.substr(0, 20))) << "the old words are covered: " << read;
    // Real text is there to copy; letters of the page carry an invisible copy.
    EXPECT_TRUE(reads(pdftotext_of(saved), c.text)) << pdftotext_of(saved);
  }
}

TEST_F(DrawnReplaceDispatch, TesseractsHiddenWordsGoWithTheLineTheTextLayerReadsTheNewText) {
  const fs::path source = fs::path(FOLVANE_PRODUCER_PDF_DIR) / "tesseract/scan.pdf";
  const std::vector<ReadLine> lines = read_lines_with_mutool(source, 1);
  const ReadLine* line = line_with_words(lines, 6);
  ASSERT_NE(line, nullptr);
  const ReadLine* other = line_with_words(lines, 6, 1);
  ASSERT_NE(other, nullptr);
  ASSERT_NO_FATAL_FAILURE(open(source));
  const JsonValue block = pick(middle_of(*line, page_height_of(source)));
  ASSERT_TRUE(block.is_object());
  const app_core::Reply replaced = replace(block, "Quarterly figures were checked twice", false);
  ASSERT_TRUE(replaced.is_json()) << reply_text(replaced);

  const fs::path saved = save();
  const std::string layer = pdftotext_of(saved);
  EXPECT_TRUE(reads(layer, "Quarterly figures were checked twice")) << layer;
  EXPECT_FALSE(reads(layer, line->text)) << "the line's hidden words are gone: " << layer;
  EXPECT_TRUE(reads(layer, other->text)) << "other lines keep theirs: " << layer;
  const std::string read = tesseract_reads(saved, line->top - 3, line->bottom + 3, dir.path);
  EXPECT_TRUE(reads(read, "Quarterly figures were checked twice")) << "tesseract read: " << read;
}

// The same at the engine: covering keeps the hidden words; letters are cut once a page.
class DrawnReplaceEngine : public EngineTest {
 protected:
  Block picked(const std::string& id, const ReadLine& line, double height) {
    auto result = pick(state, id, 0, middle_of(line, height), pick_from_picture);
    EXPECT_TRUE(result) << error_text(result.error());
    EXPECT_TRUE(result && result->block) << (result ? result->why.value_or("") : "");
    return result && result->block ? *result->block : Block{};
  }
  // The document as it is now, written to a file.
  fs::path scan_saved(const Document& document) {
    const fs::path out = dir.path / "now.pdf";
    const std::vector<unsigned char> bytes = document_bytes(document);
    write_bytes(out, std::string(bytes.begin(), bytes.end()));
    return out;
  }
  std::string text_layer(const Document& document) { return pdftotext_of(scan_saved(document)); }
};

TEST_F(DrawnReplaceEngine, CoveringATesseractLineKeepsItsHiddenWordsBeneath) {
  const fs::path source = fs::path(FOLVANE_PRODUCER_PDF_DIR) / "tesseract/scan.pdf";
  const std::vector<ReadLine> lines = read_lines_with_mutool(source, 1);
  const ReadLine* line = line_with_words(lines, 6);
  ASSERT_NE(line, nullptr);
  Document& document = open_test_document(state, "pdf_1", source, dir.path / "undo");
  Block block = picked("pdf_1", *line, page_height_of(source));
  ASSERT_TRUE(block.drawn);
  move_block_to_page(block, document_page_geometry(state, "pdf_1", 0).value());
  const RegionPicture before;
  auto reply = set_drawn_block(state, AttemptRequest{"pdf_1", block, {"Quarterly figures were checked twice"},
                                                     app_core::Align::Left, ReplaceStrategy::Over, before});
  ASSERT_TRUE(reply) << error_text(reply.error());
  const std::string layer = text_layer(document);
  EXPECT_TRUE(reads(layer, "Quarterly figures were checked twice")) << layer;
  EXPECT_TRUE(reads(layer, line->text)) << "covered, the old words stay in the file: " << layer;
}

// Page 1 of `source` as Tesseract's PDF output makes it from Poppler's 200 dpi colour rendering:
// the picture with the recogniser's invisible text over it.
fs::path tesseract_pdf(const fs::path& source, const fs::path& folder) {
  const fs::path stem = folder / (source.stem().string() + "-tesseract");
  EXPECT_EQ(run_command("pdftoppm -q -r 200 -f 1 -l 1 -singlefile -png " + quoted(source) + " " + quoted(stem)).status, 0);
  EXPECT_EQ(run_command("OMP_THREAD_LIMIT=1 tesseract " + quoted(fs::path(stem.string() + ".png")) + " " +
                        quoted(stem) + " pdf >/dev/null 2>&1")
                .status,
            0);
  return fs::path(stem.string() + ".pdf");
}

TEST_F(DrawnReplaceEngine, ANewLineOnAColouredScanIsInTheInkColourOverThePapersColour) {
  const fs::path set = pango_pdf(dir.path, "coloured", "Liberation Sans 16",
                                 "Please see the signed agreement enclosed\nwith our thanks for your patience",
                                 "#b00000", "#f4f1e8");
  const std::vector<ReadLine> lines = read_lines_with_mutool(set, 1);
  ASSERT_EQ(lines.size(), 2u);
  const fs::path scan = tesseract_pdf(set, dir.path);
  const double height = page_height_of(scan);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");
  const Block block = picked("pdf_1", lines[0], height);
  ASSERT_TRUE(block.drawn);
  auto reply = replace(state, "pdf_1", block, {"Quarterly figures checked"}, app_core::Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());

  // The old line's box: every pixel is the paper's cream or the red ink blended into it, never
  // white (a cover of the wrong colour) nor grey or black (text of the wrong colour).
  const ReadLine& line = lines[0];
  const RegionPicture region = render_region(document, 0, static_cast<float>(line.left),
                                             static_cast<float>(height - line.bottom), static_cast<float>(line.right),
                                             static_cast<float>(height - line.top), 2.0f);
  std::size_t white = 0, neutral_dark = 0, red_ink = 0;
  for (std::uint64_t i = 0; i < region.width * region.height; ++i) {
    const int b = region.pixels[i * 4], g = region.pixels[i * 4 + 1], r = region.pixels[i * 4 + 2];
    white += r >= 252 && g >= 252 && b >= 252;
    neutral_dark += r < 150 && r - g < 40;
    red_ink += r > 120 && g < 60 && b < 60;
  }
  EXPECT_EQ(white, 0u);
  EXPECT_EQ(neutral_dark, 0u);
  EXPECT_GT(red_ink, 200u);
  const std::string read = tesseract_reads(scan_saved(document), line.top - 3, line.bottom + 3, dir.path);
  EXPECT_TRUE(reads(read, "Quarterly figures checked")) << "tesseract read: " << read;
}

TEST_F(DrawnReplaceEngine, ABoxOfTwoScannedLinesTakesTheirTextsAndOneMoreBelowInThePagesLetters) {
  const fs::path source = corpus(kLibreOfficePage);
  const fs::path scan = scanned_pdf(source, 1, 300, ocr_cache());
  const std::vector<ReadLine> lines = read_lines_with_mutool(source, 1);
  ASSERT_EQ(lines.size(), 7u) << "one paragraph of seven lines";
  const ReadLine& first = lines[5];
  const ReadLine& last = lines[6];
  const PageSize page = page_size_of(scan);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");
  // A box dragged around the paragraph's last two lines, across the page.
  const app_core::RectArea box{app_core::Rect{
      20, static_cast<float>(page.height - (last.bottom + 1)), static_cast<float>(page.width - 20),
      static_cast<float>(page.height - (first.top - 1))}};
  auto result = pick(state, "pdf_1", 0, box, pick_from_picture);
  ASSERT_TRUE(result && result->block) << (result ? result->why.value_or("") : error_text(result.error()));
  Block block = *result->block;
  ASSERT_EQ(block.lines.size(), 2u);
  ASSERT_TRUE(block.drawn);
  block.drawn->from_page = true;
  const std::vector<std::string> texts{"dolor magna sit amet", "labore et dolore", "tempor diam erat"};
  auto reply = replace(state, "pdf_1", block, texts, app_core::Align::Left);
  ASSERT_TRUE(reply) << error_text(reply.error());
  EXPECT_EQ(document.edits, 1u);

  // The third text sits one line spacing below the second, where the paragraph had ended.
  const double spacing = last.baseline - first.baseline;
  const std::string read =
      tesseract_reads(scan_saved(document), first.top - 3, last.bottom + spacing + 3, dir.path);
  const std::string joined = letters_only(read);
  for (const std::string& text : texts) EXPECT_TRUE(reads(read, text)) << "tesseract read: " << read;
  EXPECT_LT(joined.find(letters_only(texts[0])), joined.find(letters_only(texts[1]))) << read;
  EXPECT_LT(joined.find(letters_only(texts[1])), joined.find(letters_only(texts[2]))) << read;
}

TEST_F(DrawnReplaceEngine, TheRecogniserRunsOnceForTwoReplacementsOnAPageAndAgainAfterAMark) {
  const fs::path source = corpus(kLibreOfficePage);
  const fs::path scan = scanned_pdf(source, 1, 300, ocr_cache());
  const std::vector<ReadLine> lines = read_lines_with_mutool(source, 1);
  const double height = page_height_of(scan);
  Document& document = open_test_document(state, "pdf_1", scan, dir.path / "undo");

  const auto replace_line = [&](std::size_t skip, const std::string& text) {
    const ReadLine* line = line_with_words(lines, 8, skip);
    ASSERT_NE(line, nullptr);
    Block block = picked("pdf_1", *line, height);
    ASSERT_TRUE(block.drawn);
    block.drawn->from_page = true;
    auto reply = replace(state, "pdf_1", block, {text}, app_core::Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
  };

  ASSERT_NO_FATAL_FAILURE(replace_line(0, "dolor magna"));
  ASSERT_TRUE(document.page_letters.contains(0));
  const PageLetters* first = document.page_letters.at(0).get();
  ASSERT_NO_FATAL_FAILURE(replace_line(1, "sit amet"));
  EXPECT_EQ(document.page_letters.at(0).get(), first) << "the second replacement reads nothing again";
  EXPECT_EQ(document.edits, 2u);

  ASSERT_TRUE(add_mark(state, "pdf_1", app_core::Placement{0, app_core::Rect{300, 20, 400, 60}},
                       app_core::HighlightMark{"#ffe066"}));
  EXPECT_FALSE(document.page_letters.contains(0));
  ASSERT_NO_FATAL_FAILURE(replace_line(2, "eirmod tempor"));
  ASSERT_TRUE(document.page_letters.contains(0));
  EXPECT_NE(document.page_letters.at(0).get(), first) << "the marked page is read again";
}

}  // namespace
}  // namespace pdf_engine::testing
