// Hostile and damaged files through the engine's own operations: nothing blocks the engine
// thread, nothing is written where it was not asked, and a damaged file keeps every page through
// a change and a save.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "editor/open_document.hpp"
#include "editor/page_tools.hpp"
#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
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
    if (auto reason = testing::bind_test_library()) GTEST_SKIP() << *reason;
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
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t i = 0; i < offsets.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", i == 2 ? size_t{0} : offsets[i]);
    out += line;
  }
  out += "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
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

}  // namespace
}  // namespace pdf_engine
