/*
 * Runs saves on a real one-page-or-more document through the bound PDF library and checks both the
 * reply and the files on disk. Each test marks the document first, so there is an unsaved edit
 * whose dirty state a save must clear and a failed save must keep. The fixture's temporary folder
 * holds the opened copy, the undo data and the saved results.
 */
#include "editor/save_document.hpp"

#include <gtest/gtest.h>

#include "editor/open_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "editor/marks.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using namespace app_core;

class SaveDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
    // Works on a copy because one test saves over the opened file, which would otherwise change
    // the shared corpus.
    fs::copy_file(testing::corpus_file("001-trivial/minimal-document.pdf"), temp / "a.pdf");
    testing::open_test_document(state, "pdf_1", temp / "a.pdf", temp / "undo");
  }

  EngineState state;
  testing::TempFolder temp;
};

TEST_F(SaveDocument, WithoutAPathBesideTheOpenedFileThenToTheSamePlace) {
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{10, 10, 100, 100}}, CoverMark{"#ff0000"}));
  auto first = save_document(state, "pdf_1", std::nullopt);
  ASSERT_TRUE(first) << error_text(first.error());
  const fs::path edited = temp / "a (edited).pdf";
  EXPECT_EQ(first->saved_to, edited.string());
  EXPECT_FALSE(first->dirty);
  EXPECT_TRUE(first->can_undo);
  EXPECT_EQ(first->edits, 1u);
  auto check = testing::run_command("qpdf --check " + testing::quoted(edited));
  EXPECT_EQ(check.status, 0) << check.output;
  auto reread = read_whole_file(edited);
  ASSERT_TRUE(reread);
  EXPECT_TRUE(load_pdf_document(pdfium(), std::move(reread).value(), std::nullopt));

  // Undoing makes the document dirty again, so the second save starts from changed content while
  // saved_to still names the first result.
  auto undone = undo_last_step(state, "pdf_1");
  ASSERT_TRUE(undone);
  EXPECT_TRUE(undone->dirty);
  auto second = save_document(state, "pdf_1", std::nullopt);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->saved_to, edited.string());
  // This name would appear if the second save searched for a free default name instead of reusing
  // saved_to.
  EXPECT_FALSE(fs::exists(temp / "a (edited 2).pdf"));
  EXPECT_FALSE(fs::exists(temp / "a (edited).pdf.saving"));
}

TEST_F(SaveDocument, OverTheOpenedFileItself) {
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{10, 10, 100, 100}}, CoverMark{"#ff0000"}));
  auto saved = save_document(state, "pdf_1", temp / "a.pdf");
  ASSERT_TRUE(saved) << error_text(saved.error());
  EXPECT_EQ(saved->saved_to, (temp / "a.pdf").string());
  auto check = testing::run_command("qpdf --check " + testing::quoted(temp / "a.pdf"));
  EXPECT_EQ(check.status, 0) << check.output;
}

TEST_F(SaveDocument, FailuresLeaveTheDocumentAsItWas) {
  ASSERT_TRUE(add_mark(state, "pdf_1", Placement{0, Rect{10, 10, 100, 100}}, CoverMark{"#ff0000"}));
  // The save creates no folders, so opening the working file fails with ENOENT (2) before PDFium
  // is asked for a single block.
  auto missing = save_document(state, "pdf_1", temp / "no such folder" / "b.pdf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(error_text(missing.error()), "Could not write " + (temp / "no such folder" / "b.pdf").string() +
                                             ": No such file or directory (os error 2)");
  const Document& doc = state.documents.at("pdf_1");
  EXPECT_EQ(doc.dirty, 1);
  EXPECT_FALSE(doc.saved_to);
  // No document was opened under this id, so the lookup fails before a destination is chosen.
  auto gone = save_document(state, "pdf_9", std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "That PDF is not open any more.");
}

}  // namespace
}  // namespace pdf_engine
