// Hostile and damaged files through the engine's own operations: nothing blocks the engine
// thread, nothing is written where it was not asked, and a damaged file keeps every page through
// a change and a save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <zlib.h>

#include "editor/engine_test_support.hpp"
#include "editor/marks.hpp"
#include "editor/open_document.hpp"
#include "editor/page_tools.hpp"
#include "editor/save_document.hpp"
#include "engine/document_summary.hpp"
#include "engine/pdfium_binding.hpp"
#include "fuzz/document_round.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using namespace app_core;
using testing::quoted;
using testing::run_command;

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    state.library = &pdfium();
  }

  std::string open_failure(const fs::path& path) {
    auto opened = open_document(state, "pdf_1", path, std::nullopt);
    return opened ? "opened" : error_text(opened.error());
  }

  EngineState state;
  testing::TempFolder temp;
};

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Two pages reading "Page one" and "Page two", with page one's cross-reference entry zeroed:
// other readers rebuild the table from the file and still show it.
std::string zeroed_entry_pdf() {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  auto page = [](int contents) {
    return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) +
           " 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
  };
  auto text = [](const std::string& words) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + words + ") Tj ET";
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  };
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                                            page(4), text("Page one"), font, page(7), text("Page two")};
  std::string pdf = testing::make_pdf(objects);
  // Object lines of the table are 20 bytes each, after the header line and object 0's line.
  const size_t table = pdf.rfind("xref\n0 ");
  const size_t first = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
  pdf.replace(first + 20 * 3, 20, "0000000000 00000 n \n");
  return pdf;
}

TEST_F(HostileFiles, OpeningSaysWhatOfTheFileItHadToLeaveOut) {
  // Page one holds an array nested 300 deep, which the PDF library cannot read; the page tree
  // also names two objects the file does not have.
  const std::string page_one = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Deep " + std::string(300, '[') +
                               std::string(300, ']') + " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>";
  auto pdf_with = [&](const std::string& kids) {
    const std::string text = "BT /F1 24 Tf 72 700 Td (Page one) Tj ET";
    return testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>",
                              page_one,
                              "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
  };
  struct Case {
    std::string kids;
    size_t pages;
    std::optional<std::string> note;
  };
  const Case cases[] = {
      {"6 0 R 3 0 R", 2, "Page 2 of this PDF is damaged: what could be read of it is kept, the rest is left out."},
      {"3 0 R 98 0 R 6 0 R 99 0 R", 2,
       "Page 1 of this PDF is damaged: what could be read of it is kept, the rest is left out. "
       "2 pages of this PDF could not be read at all and are left out."},
      {"6 0 R 98 0 R", 1, "One page of this PDF could not be read at all and is left out."},
      {"6 0 R", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kids);
    write_text(temp / "damaged.pdf", pdf_with(c.kids));
    auto opened = open_document(state, "pdf_1", temp / "damaged.pdf", std::nullopt);
    ASSERT_TRUE(opened) << error_text(opened.error());
    EXPECT_EQ(opened->pages.size(), c.pages);
    EXPECT_EQ(opened->note, c.note);
    // The note is news once: the summaries that follow do not repeat it.
    EXPECT_FALSE(document_summary(state.documents.at("pdf_1")).note);
  }
}

TEST_F(HostileFiles, AFileWhosePageTreeWasLostOpensThePagesItHoldsAndSaysSo) {
  // A linearized file of four pages whose page tree's root the file does not hold (nor the table
  // where it says): three pages stand in the file. It opened as "This PDF has no pages.".
  auto opened = open_document(state, "pdf_1",
                              testing::corpus_file("017-unreadable-meta-data/unreadablemetadata.pdf"), std::nullopt);
  ASSERT_TRUE(opened) << error_text(opened.error());
  EXPECT_EQ(opened->pages.size(), 3u);
  EXPECT_EQ(opened->note,
            "This PDF's list of its pages is damaged: 3 pages were found elsewhere in the file and put back, in an "
            "order that may differ from the original. One page of this PDF could not be read at all and is left out.");
  state.documents.at("pdf_1").undo.folder = temp / "undo" / "pdf_1";
  ASSERT_TRUE(save_document(state, "pdf_1", temp / "saved.pdf"));
  EXPECT_EQ(run_command("qpdf --show-npages " + quoted(temp / "saved.pdf") + " 2>/dev/null").output, "3\n");
}

TEST_F(HostileFiles, OnlyRegularFilesAreRead) {
  // A device never ends and a pipe without a writer blocks: both are refused before reading.
  const fs::path fifo = temp / "pipe.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fs::path("/dev/zero"), fs::path("/dev/urandom"), fifo}) {
    EXPECT_EQ(open_failure(path), "Could not read " + path.string() + ": it is not a regular file");
  }
  testing::open_test_document(state, "pdf_1", testing::corpus_file("001-trivial/minimal-document.pdf"),
                              temp / "undo");
  for (const fs::path& path : {fs::path("/dev/zero"), fifo}) {
    auto inserted = apply_page_tool(state, "pdf_1", InsertPdfPages{0, path.string(), std::nullopt});
    ASSERT_FALSE(inserted);
    EXPECT_EQ(error_text(inserted.error()), "Could not read " + path.string() + ": it is not a regular file");
  }
  EXPECT_EQ(state.documents.at("pdf_1").page_versions.size(), 1u);
}

TEST_F(HostileFiles, PathsHoldingNulNameNoOtherFile) {
  // The system would cut "good.pdf\0.txt" to good.pdf, and "keep.pdf\0" + ".saving" to keep.pdf.
  fs::copy_file(testing::corpus_file("001-trivial/minimal-document.pdf"), temp / "good.pdf");
  const fs::path cut(std::string((temp / "good.pdf").string()) + std::string("\0.txt", 5));
  EXPECT_EQ(open_failure(cut), "Could not read " + path_display_text(cut) + ": the path holds a NUL character");
  EXPECT_TRUE(state.documents.empty());

  testing::open_test_document(state, "pdf_1", temp / "good.pdf", temp / "undo");
  write_text(temp / "keep.pdf", "kept");
  const fs::path keep(std::string((temp / "keep.pdf").string()) + std::string("\0", 1));
  auto saved = save_document(state, "pdf_1", keep);
  ASSERT_FALSE(saved);
  EXPECT_NE(error_text(saved.error()).find("the path holds a NUL character"), std::string::npos);
  std::ifstream kept(temp / "keep.pdf");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
  EXPECT_FALSE(fs::exists(temp / "keep.pdf.saving"));
}

TEST_F(HostileFiles, DamagedFileKeepsEveryPageThroughAChangeAndASave) {
  write_text(temp / "damaged.pdf", zeroed_entry_pdf());
  auto opened = open_document(state, "pdf_1", temp / "damaged.pdf", std::nullopt);
  ASSERT_TRUE(opened) << error_text(opened.error());
  EXPECT_EQ(opened->pages.size(), 2u);
  state.documents.at("pdf_1").undo.folder = temp / "undo" / "pdf_1";

  auto turned = apply_page_tool(state, "pdf_1", RotatePage{1, 1});
  ASSERT_TRUE(turned) << error_text(turned.error());
  ASSERT_EQ(turned->doc.pages.size(), 2u);
  EXPECT_FLOAT_EQ(turned->doc.pages[1].width, 792);

  ASSERT_TRUE(save_document(state, "pdf_1", temp / "saved.pdf"));
  EXPECT_EQ(run_command("qpdf --check " + quoted(temp / "saved.pdf") + " 2>&1").status, 0);
  const std::string text = run_command("pdftotext -q " + quoted(temp / "saved.pdf") + " -").output;
  EXPECT_NE(text.find("Page one"), std::string::npos) << text;
  EXPECT_NE(text.find("Page two"), std::string::npos) << text;
}

TEST_F(HostileFiles, APageOverItsBudgetGetsASentenceAndTheDocumentStaysOpen) {
  // A pattern of tiles a thousandth of a point wide over the whole page: laying them one by one
  // would take hours on the engine thread.
  const std::string content = "/Pattern cs /P scn 0 0 612 792 re f";
  const std::string tile = "0 0 0.0001 0.0001 re f";
  write_text(temp / "tiles.pdf",
             testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                          "/Resources << /Pattern << /P 5 0 R >> >> >>",
                          "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                          "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 0.001 0.001] /XStep 0.001 "
                          "/YStep 0.001 /Resources << >> /Length " + std::to_string(tile.size()) +
                              " >>\nstream\n" + tile + "\nendstream"}));
  const EngineOperations operations = default_engine_operations();
  ASSERT_TRUE(operations.open_document(state, "pdf_1", temp / "tiles.pdf", std::nullopt));
  auto drawn = operations.render_page(state, "pdf_1", 0, 600);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(error_text(drawn.error()), "This page takes longer to draw than the PDF engine allows.");
  EXPECT_EQ(state.documents.count("pdf_1"), 1u);
  // The engine goes on: the next document opens and draws.
  ASSERT_TRUE(operations.open_document(state, "pdf_2", testing::corpus_file("001-trivial/minimal-document.pdf"),
                                       std::nullopt));
  EXPECT_TRUE(operations.render_page(state, "pdf_2", 0, 200));
}

// Four million bytes of "q Q " compressed: four kilobytes that a page's content reads as a
// million operators.
std::string compressed_save_restore_pairs() {
  const std::string pairs = [] {
    std::string text;
    for (int i = 0; i < 1'000'000; ++i) text += "q Q ";
    return text;
  }();
  std::string packed(compressBound(pairs.size()), '\0');
  uLongf length = packed.size();
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(pairs.data()),
                pairs.size(), 9) != Z_OK)
    return {};
  packed.resize(length);
  return packed;
}

TEST_F(HostileFiles, AChangeOverItsTimeGetsASentenceAndChangesNothing) {
  // A page whose content is one small stream listed 100,000 times: a hundred billion operators
  // that any change of the page would have to read, from a file of a few hundred kilobytes.
  const std::string packed = compressed_save_restore_pairs();
  ASSERT_FALSE(packed.empty());
  std::string contents = "[";
  for (int i = 0; i < 100'000; ++i) contents += "4 0 R ";
  contents += "]";
  write_text(temp / "endless.pdf",
             testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>",
                                "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
                                    packed + "\nendstream",
                                contents}));
  const EngineOperations operations = default_engine_operations();
  ASSERT_TRUE(operations.open_document(state, "pdf_1", temp / "endless.pdf", std::nullopt));
  state.documents.at("pdf_1").undo.folder = temp / "undo" / "pdf_1";
  auto marked = add_mark(state, "pdf_1", Placement{0, Rect{10, 10, 100, 100}}, CoverMark{"#ff0000"});
  ASSERT_FALSE(marked);
  EXPECT_EQ(error_text(marked.error()), "This change takes longer than the PDF engine allows; nothing was changed.");
  ASSERT_EQ(state.documents.count("pdf_1"), 1u);
  const Document& document = state.documents.at("pdf_1");
  EXPECT_EQ(document.edits, 0u);
  EXPECT_EQ(document.dirty, 0);
  EXPECT_FALSE(operations.undo_last_step(state, "pdf_1"));  // no step was kept
  // Picking reads the same objects: the same budget, a sentence, never "no text there".
  auto picked = operations.pick(state, "pdf_1", 0, PointArea{100, 100});
  ASSERT_FALSE(picked);
  EXPECT_EQ(error_text(picked.error()), "This page's text takes longer to read than the PDF engine allows.");
  // The engine goes on: the next document opens and takes a change.
  ASSERT_TRUE(operations.open_document(state, "pdf_2", testing::corpus_file("001-trivial/minimal-document.pdf"),
                                       std::nullopt));
  state.documents.at("pdf_2").undo.folder = temp / "undo" / "pdf_2";
  EXPECT_TRUE(add_mark(state, "pdf_2", Placement{0, Rect{10, 10, 100, 100}}, CoverMark{"#ff0000"}));
}

// A page whose one form draws the next form twice, 40 levels deep: 2^40 squares from a file of a
// few kilobytes, which no walk of the page can finish. With `text`, the page also shows a line.
std::string fan_out_pdf(bool text) {
  const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  const std::string page_content = std::string(text ? "BT /F1 24 Tf 72 700 Td (Hello world) Tj ET " : "") + "/X Do";
  auto stream = [](const std::string& dictionary, const std::string& content) {
    return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
  };
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> /XObject << /X 6 0 R >> >> >>",
      stream("", page_content), font};
  constexpr int kLevels = 40;
  for (int level = 0; level < kLevels; ++level) {
    const int object = 6 + level;
    const bool last = level == kLevels - 1;
    objects.push_back(stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " +
                                 (last ? std::string() : "/XObject << /X " + std::to_string(object + 1) + " 0 R >> ") +
                                 ">>",
                             last ? "100 100 10 10 re f" : "/X Do /X Do"));
  }
  return testing::make_pdf(objects);
}

// The engine goes on after a command that ran over a budget: the next document opens and draws.
void expect_engine_serves_another_document(const EngineOperations& operations, EngineState& state) {
  ASSERT_TRUE(operations.open_document(state, "pdf_2", testing::corpus_file("001-trivial/minimal-document.pdf"),
                                       std::nullopt));
  EXPECT_TRUE(operations.render_page(state, "pdf_2", 0, 200));
}

TEST_F(HostileFiles, TextCommandsOnAPageNoWalkCanFinishAnswerWithoutWalkingIt) {
  // Picking, adding text and the new text's read-back need the page's objects, not its drawing.
  write_text(temp / "fan-out.pdf", fan_out_pdf(true));
  const EngineOperations operations = default_engine_operations();
  ASSERT_TRUE(operations.open_document(state, "pdf_1", temp / "fan-out.pdf", std::nullopt));
  state.documents.at("pdf_1").undo.folder = temp / "undo" / "pdf_1";
  const std::vector<app_core::Area> areas = {PointArea{100, 708}, RectArea{Rect{60, 690, 300, 730}}};
  for (const app_core::Area& area : areas) {
    auto picked = operations.pick(state, "pdf_1", 0, area);
    ASSERT_TRUE(picked) << error_text(picked.error());
    ASSERT_TRUE(picked->block) << picked->why.value_or("");
    ASSERT_EQ(picked->block->lines.size(), 1u);
    EXPECT_EQ(picked->block->lines[0].text, "Hello world");
  }
  NewText added{72, 400, "Added line", 14, "#000000", "Helvetica", false, false};
  auto written = operations.add_text(state, "pdf_1", 0, added);
  ASSERT_TRUE(written) << error_text(written.error());
  auto picked = operations.pick(state, "pdf_1", 0, PointArea{100, 404});
  ASSERT_TRUE(picked && picked->block) << (picked ? picked->why.value_or("") : error_text(picked.error()));
  EXPECT_EQ(picked->block->lines[0].text, "Added line");
}

TEST_F(HostileFiles, ReadingTheTextOfAPageNoWalkCanFinishGetsASentence) {
  // Exporting the text has to walk the page: it stops at the budget with a sentence, writes
  // nothing, and the engine goes on.
  write_text(temp / "fan-out.pdf", fan_out_pdf(true));
  const EngineOperations operations = default_engine_operations();
  ASSERT_TRUE(operations.open_document(state, "pdf_1", temp / "fan-out.pdf", std::nullopt));
  auto lines = operations.read_page_lines(state.documents.at("pdf_1"), CancelToken{});
  ASSERT_FALSE(lines);
  EXPECT_EQ(error_text(lines.error()), "This page's text takes longer to read than the PDF engine allows.");
  expect_engine_serves_another_document(operations, state);
}

TEST_F(HostileFiles, FuzzFindingsStayMended) {
  // Each file is the smallest input of one finding of the whole-document fuzzer, run the way the
  // fuzzer ran it (its last byte chooses the change). Leaks show in the AddressSanitizer build.
  const fs::path folder = fs::path(FOLVANE_SOURCE_DIR) / "pdf-engine" / "fuzz" / "regressions";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const auto choice = static_cast<std::uint8_t>(bytes.empty() ? 0 : bytes.back());
    const DocumentRound round = run_document_round(entry.path(), temp / "saved.pdf", temp.path(), choice);
    if (round.saved) {
      EXPECT_EQ(run_command("qpdf --check " + quoted(temp / "saved.pdf") + " 2>&1").status, 0);
    }
    ++files;
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace pdf_engine
