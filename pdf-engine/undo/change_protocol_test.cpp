/*
 * Drives marks, page tools and the lower-level restore calls on sample PDFs, then checks rendered
 * pixels, counters and undo steps. The fixture holds one engine state with the document registered
 * as "pdf_1"; a test opens it, takes a picture or notes counters, changes it, and compares after
 * the undo or the failure. Some tests shrink the undo budget or block the undo folder first, which
 * pushes snapshots to disk or makes the older ones drop.
 */
#include "undo/change_protocol.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <fstream>
#include <sstream>

#include "editor/marks.hpp"
#include "editor/page_tools.hpp"
#include "editor/save_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/temp_folder.hpp"
#include "engine/log_target.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using namespace app_core;
using testing::corpus_file;
using testing::Picture;

const char* const minimal = "001-trivial/minimal-document.pdf";
const char* const four_pages = "004-pdflatex-4-pages/pdflatex-4-pages.pdf";
const char* const locked = "005-libreoffice-writer-password/libreoffice-writer-password.pdf";

class ChangeProtocol : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs without the library
  // bound.
  void SetUp() override {
    if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  }

  // The reference stays good for as long as the entry is in the map, because unordered_map does
  // not move its elements when it grows.
  Document& open(const char* file, std::optional<std::string> password = std::nullopt) {
    return testing::open_test_document(state, "pdf_1", corpus_file(file), temp.path(), password);
  }
  Picture picture(uint32_t page = 0) { return testing::render_with_library(state.documents.at("pdf_1"), page, 200); }
  // Stripes are 10 wide and start 15 apart, so neighbours leave a gap and each new one shows in
  // the picture. The start wraps after 30: i = 0 gives x = 40, i = 29 gives 475, and i = 30 lands
  // on 40 again.
  EngineResult<EditReply> mark(int i) {
    float x = 40.0f + 15.0f * static_cast<float>(i % 30);
    return add_mark(state, "pdf_1", Placement{0, Rect{x, 100, x + 10, 700}}, CoverMark{"#3050a0"});
  }

  EngineState state;
  testing::TempFolder temp;
};

// Entry i of the pictures shows the document after i changes, so 31 changes give 32 pictures. The
// first undo must match picture 30 and the thirtieth picture 1; one more undo finds no step left,
// since the step leading back to picture 0 was dropped at the limit of 30.
TEST_F(ChangeProtocol, ThirtyOneChangesGiveThirtyUndosEachBackToThePictureBefore) {
  open(minimal);
  std::vector<Picture> pictures{picture()};
  for (int i = 0; i < 31; ++i) {
    auto reply = mark(i);
    ASSERT_TRUE(reply) << error_text(reply.error());
    pictures.push_back(picture());
  }
  for (int i = 30; i >= 1; --i) {
    auto summary = undo_last_step(state, "pdf_1");
    ASSERT_TRUE(summary) << error_text(summary.error());
    EXPECT_EQ(summary->edits, static_cast<uint32_t>(i));
    EXPECT_TRUE(summary->dirty);
    EXPECT_EQ(picture().rgba, pictures[i].rgba) << "after the undo back to change " << i;
  }
  auto nothing = undo_last_step(state, "pdf_1");
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error().message, "There is nothing to undo.");
  EXPECT_NE(picture().rgba, pictures[0].rgba);  // the first change fell off the end
}

TEST_F(ChangeProtocol, StepsOverASmallBudgetGoToNumberedFilesAndComeBack) {
  Document& doc = open(minimal);
  // One byte is less than any snapshot, so even the newest step has to go to a file.
  doc.undo.memory_budget = 1;
  std::vector<Picture> pictures{picture()};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(mark(i));
    pictures.push_back(picture());
  }
  const fs::path folder = temp / "pdf_1";
  EXPECT_TRUE(fs::exists(folder / "1.pdf"));
  EXPECT_TRUE(fs::exists(folder / "2.pdf"));
  EXPECT_TRUE(fs::exists(folder / "3.pdf"));
  EXPECT_EQ(doc.undo.bytes_in_memory, 0u);
  for (int i = 2; i >= 0; --i) {
    ASSERT_TRUE(undo_last_step(state, "pdf_1"));
    EXPECT_EQ(picture().rgba, pictures[i].rgba);
  }
  // An undo takes its file away with it, while the folder itself stays until the document is
  // erased.
  EXPECT_TRUE(fs::is_empty(folder));
  state.documents.erase("pdf_1");
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ChangeProtocol, WithoutDiskRoomTheChangeSucceedsWithTheUndoNote) {
  // The sink stays the process's log destination after this test, so its stream must outlive
  // the test (a run of the whole program goes on logging into it).
  static std::ostringstream& log = *new std::ostringstream;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  sink->set_pattern("%v");
  // Each test runs in a process of its own, so this test's sink is the log's only one.
  ASSERT_TRUE(install_log_destination(sink, default_log_filter()));

  Document& doc = open(minimal);
  { std::ofstream(temp / "in-the-way") << "a file where the folder should be"; }
  // The parent of this path is a plain file, so creating the folder fails whatever rights the test
  // runs with.
  doc.undo.folder = temp / "in-the-way" / "pdf_1";
  ASSERT_TRUE(mark(0));
  ASSERT_TRUE(mark(1));
  // The first two steps were kept in memory under the normal budget. With one byte allowed, the
  // third change tries to move all three out: the two older ones are lost and the newest stays in
  // memory. From then on each change loses exactly the step before it.
  doc.undo.memory_budget = 1;
  auto two_lost = mark(2);
  ASSERT_TRUE(two_lost);
  EXPECT_EQ(two_lost->note, "There was no room on the disk for older undo steps, so Undo now reaches back 2 changes less.");
  auto one_lost = mark(3);
  ASSERT_TRUE(one_lost);
  EXPECT_EQ(one_lost->note, "There was no room on the disk for older undo steps, so Undo now reaches back 1 change less.");
  auto noted = apply_page_tool(state, "pdf_1", InsertPdfPages{0, corpus_file(minimal).string(), std::nullopt});
  ASSERT_TRUE(noted);
  EXPECT_EQ(noted->note, "Added 1 page from minimal-document.pdf. There was no room on the disk for older undo "
                         "steps, so Undo now reaches back 1 change less.");
  // Four marks and one insertion: lost undo steps do not lower the edit count.
  EXPECT_EQ(noted->doc.edits, 5u);
  EXPECT_EQ(doc.undo.steps.size(), 1u);

  const std::string cause = "Could not create " + doc.undo.folder.string() + ": Not a directory (os error 20)";
  EXPECT_NE(log.str().find("An undo step could not go to disk, so it is dropped: " + cause), std::string::npos)
      << log.str();
  EXPECT_NE(log.str().find("The last undo step could not go to disk, so it stays in memory: " + cause),
            std::string::npos)
      << log.str();
}

// Each case starts from a document that is saved but still has one undo step, so a failure that
// wrongly sets the dirty flag, counts an edit or adds or drops a step would show.
TEST_F(ChangeProtocol, AFailedChangeLeavesEverythingAsItWas) {
  // Pages count from 0, so in the four-page file 4 is the first index past the end.
  struct Case {
    const char* name;
    std::function<bool(EngineState&)> change;
  } cases[] = {
      {"mark past the last page",
       [](EngineState& s) { return add_mark(s, "pdf_1", Placement{9, Rect{0, 0, 10, 10}}, CoverMark{"#000"}).has_value(); }},
      {"mark too small",
       [](EngineState& s) { return add_mark(s, "pdf_1", Placement{0, Rect{0, 0, 0.1f, 10}}, CoverMark{"#000"}).has_value(); }},
      {"rotate past the last page", [](EngineState& s) { return apply_page_tool(s, "pdf_1", RotatePage{4, 1}).has_value(); }},
      {"delete past the last page", [](EngineState& s) { return apply_page_tool(s, "pdf_1", DeletePage{4}).has_value(); }},
      {"move onto itself", [](EngineState& s) { return apply_page_tool(s, "pdf_1", MovePage{1, 1}).has_value(); }},
      {"insert a locked PDF",
       [](EngineState& s) {
         return apply_page_tool(s, "pdf_1", InsertPdfPages{0, corpus_file(locked).string(), std::nullopt}).has_value();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened afresh under the same id for each case, so nothing carries over from the one before.
    Document& doc = open(four_pages);
    ASSERT_TRUE(apply_page_tool(state, "pdf_1", RotatePage{0, 1}));
    // Saving clears the dirty flag but keeps the edit count at 1 and the undo step in place.
    ASSERT_TRUE(save_document(state, "pdf_1", temp / "saved.pdf"));  // clean, with one step
    const std::vector<Picture> before{picture(0), picture(1), picture(2), picture(3)};
    const std::vector<uint32_t> versions = doc.page_versions;
    EXPECT_FALSE(c.change(state));
    // Looked up again by id, so the checks read what the map holds after the failure.
    Document& after = state.documents.at("pdf_1");
    EXPECT_EQ(pdfium().FPDF_GetPageCount(after.pdf.handle()), 4);
    for (uint32_t page = 0; page < 4; ++page) EXPECT_EQ(picture(page).rgba, before[page].rgba);
    EXPECT_EQ(after.dirty, 0);
    EXPECT_EQ(after.edits, 1u);
    EXPECT_EQ(after.page_versions, versions);
    EXPECT_EQ(after.undo.steps.size(), 1u);
  }
}

// Page versions move forward on an undo instead of going back. When the page count changes, all
// pages get one more than the highest version so far; when it stays the same, each page's own
// version rises by one.
TEST_F(ChangeProtocol, UndoAfterAPageCountChangeRenumbersEveryPage) {
  Document& doc = open(four_pages);
  doc.page_versions = {0, 3, 1, 0};
  // The highest version was 3, so the three pages left all become 4, and the undo then gives the
  // four restored pages 5.
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", DeletePage{0}));  // 4, 4, 4
  auto undone = undo_last_step(state, "pdf_1");
  ASSERT_TRUE(undone);
  ASSERT_EQ(undone->pages.size(), 4u);
  for (const PageInfo& page : undone->pages) EXPECT_EQ(page.version, 5u);
  ASSERT_TRUE(apply_page_tool(state, "pdf_1", RotatePage{1, 1}));  // 5, 6, 5, 5
  undone = undo_last_step(state, "pdf_1");
  ASSERT_TRUE(undone);
  std::vector<uint32_t> versions;
  for (const PageInfo& page : undone->pages) versions.push_back(page.version);
  // The rotation made 5, 6, 5, 5; its undo keeps four pages, so each goes up by one.
  EXPECT_EQ(versions, (std::vector<uint32_t>{6, 7, 6, 6}));
  EXPECT_EQ(undone->edits, 0u);
  EXPECT_FALSE(undone->can_undo);
}

TEST_F(ChangeProtocol, ReplacingWithBytesThatAreNotAPdfChangesNothing) {
  open(minimal);
  Picture before = picture();
  std::string text = "not a PDF at all";
  auto replaced = replace_document_bytes(state.documents, "pdf_1", PdfBytes(text.begin(), text.end()));
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message, "This file is not a PDF that can be read.");
  EXPECT_EQ(picture().rgba, before.rgba);
  // The bytes are just as unreadable here, yet the error is about the id: the document is looked
  // up before the bytes are judged.
  auto gone = replace_document_bytes(state.documents, "pdf_2", PdfBytes(text.begin(), text.end()));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "That PDF is not open any more.");
}

TEST_F(ChangeProtocol, RollBackTakesBackAChangeWhoseCountersRose) {
  Document& doc = open(minimal);
  Picture before = picture();
  auto start = start_change(doc);
  ASSERT_TRUE(start);
  // A copy from before the mark. The mark goes through the whole protocol and raises the counters
  // itself, which is the state roll_back_change expects.
  PdfBytes snapshot = start->snapshot;
  ASSERT_TRUE(mark(0));
  auto rolled = roll_back_change(state.documents, "pdf_1", 0, false, std::move(snapshot));
  ASSERT_TRUE(rolled);
  EXPECT_EQ(doc.edits, 0u);
  EXPECT_EQ(doc.dirty, 0);
  // Unlike an undo, a roll back lowers the page's version again, as if the change had never
  // happened.
  EXPECT_EQ(doc.page_versions[0], 0u);
  EXPECT_EQ(picture().rgba, before.rgba);
}

// The password is given once, on opening. Undo reloads the snapshot without one, so this works
// only if snapshots are written unencrypted; the saved file is then checked with outside tools for
// the same property.
TEST_F(ChangeProtocol, ALockedDocumentIsChangedUndoneAndSavedWithoutItsPassword) {
  open(locked, "openpassword");
  Picture before = picture();
  ASSERT_TRUE(mark(0));
  auto undone = undo_last_step(state, "pdf_1");
  ASSERT_TRUE(undone) << error_text(undone.error());
  EXPECT_EQ(picture().rgba, before.rgba);
  ASSERT_TRUE(mark(1));
  auto saved = save_document(state, "pdf_1", temp / "unlocked.pdf");
  ASSERT_TRUE(saved) << error_text(saved.error());
  auto check = testing::run_command("qpdf --check " + testing::quoted(temp / "unlocked.pdf"));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("File is not encrypted"), std::string::npos) << check.output;
  auto text = testing::run_command("pdftotext " + testing::quoted(temp / "unlocked.pdf") + " -");
  EXPECT_EQ(text.status, 0) << text.output;
}

}  // namespace
}  // namespace pdf_engine
