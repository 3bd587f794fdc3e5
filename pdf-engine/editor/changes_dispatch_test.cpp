// pdf_add_mark, pdf_pages, pdf_undo and pdf_save through the dispatcher, the engine thread and
// the real PDF library, with the counts the busy report reads.
#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "editor/engine_test_support.hpp"
#include "testing/dispatch_fixture.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Reply;

// Replies are searched as raw JSON text, not parsed, so each expected fragment must match the
// writer's spelling exactly: no space after a colon, and keys in the order they are written.
bool has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// One document is carried through every step, so the order matters: the edit count goes 1 (mark),
// 2 (turn), 1 (undo), stays there over the save, then 0 (second undo). A step put in between
// shifts the numbers after it.
TEST(ChangesDispatch, MarkTurnUndoAndSave) {
  TempDir dir;
  fs::copy_file(corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), dir.path / "four.pdf");
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  // json_path brings its own quotation marks, so none are written around it here. The first
  // document opened gets the id pdf_1, which the later calls rely on.
  const Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "four.pdf") + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);

  const std::string marked = reply_text(call(*core, "pdf_add_mark",
      R"({"id":"pdf_1","at":{"page":1,"rect":{"left":50,"bottom":50,"right":200,"top":120}},"mark":{"kind":"highlight","color":"#ffe066"}})"));
  EXPECT_TRUE(has(marked, "\"edits\":1")) << marked;
  EXPECT_TRUE(has(marked, "\"canUndo\":true")) << marked;
  EXPECT_TRUE(has(marked, "\"note\":null")) << marked;
  // Both counts are read straight after the reply: a change has to be counted as unsaved, and no
  // longer as being made, by the time its reply arrives. The save further down gives no such
  // promise.
  EXPECT_EQ(core->engine.unsaved->load(), 1u);
  EXPECT_EQ(core->engine.changing->load(), 0u);
  EXPECT_EQ(reply_text(call(*core, "busy", "{}")), "\"a PDF has changes that are not saved yet\"");

  // The rectangle runs from 50 to 50.2, only 0.2 points wide, so it is taken for a slip of the
  // pointer and refused. The next edit being number 2 shows that this one was not counted.
  const std::string small = reply_text(call(*core, "pdf_add_mark",
      R"({"id":"pdf_1","at":{"page":0,"rect":{"left":50,"bottom":50,"right":50.2,"top":120}},"mark":{"kind":"cover","color":"#ffffff"}})"));
  EXPECT_EQ(small, "error: Drag across the part of the page to mark.");

  // Pages count from 0, so this turns the first page while the mark sits on the second.
  const std::string turned = reply_text(call(*core, "pdf_pages", R"({"id":"pdf_1","tool":{"kind":"rotate","page":0,"quarters":1}})"));
  EXPECT_TRUE(has(turned, "\"edits\":2")) << turned;
  // Moving page 2 to place 2 would change nothing and is refused. It must leave no undo step
  // either: the undo below has to reach the turn and bring the count from 2 to 1.
  EXPECT_EQ(reply_text(call(*core, "pdf_pages", R"({"id":"pdf_1","tool":{"kind":"move","page":2,"to":2}})")),
            "error: The page is there already.");

  // Only the turn is taken back. The mark is still there and not yet saved, so the document stays
  // dirty.
  const std::string undone = reply_text(call(*core, "pdf_undo", R"({"id":"pdf_1"})"));
  EXPECT_TRUE(has(undone, "\"edits\":1")) << undone;
  EXPECT_TRUE(has(undone, "\"dirty\":true")) << undone;

  // With no path given, the save goes to a new name beside the opened file, "four (edited).pdf",
  // and the reply tells where.
  const std::string saved = reply_text(call(*core, "pdf_save", R"({"id":"pdf_1"})"));
  const std::string target = (dir.path / "four (edited).pdf").string();
  EXPECT_TRUE(has(saved, "\"doc\":{")) << saved;
  EXPECT_TRUE(has(saved, "\"savedTo\":" + json_path(target))) << saved;
  EXPECT_TRUE(has(saved, "\"dirty\":false")) << saved;
  EXPECT_TRUE(fs::exists(target));
  // Saving changes nothing, so the engine loop recounts only after the reply has gone; any later
  // job runs after that recount.
  ASSERT_TRUE(call(*core, "pdf_docs", "{}").is_json());
  EXPECT_EQ(core->engine.unsaved->load(), 0u);
  EXPECT_EQ(reply_text(call(*core, "busy", "{}")), "null");

  // The undo steps outlive the save: the mark, already written to the file, can still be taken
  // back. After that the history is empty and a further undo is an error.
  EXPECT_EQ(reply_text(call(*core, "pdf_undo", R"({"id":"pdf_1"})")).find("\"edits\":0") != std::string::npos, true);
  EXPECT_EQ(reply_text(call(*core, "pdf_undo", R"({"id":"pdf_1"})")), "error: There is nothing to undo.");
  EXPECT_EQ(reply_text(call(*core, "pdf_undo", R"({"id":"pdf_9"})")), "error: That PDF is not open any more.");
  // Refused calls must also bring this count back to zero, or the app would go on reporting a
  // change in progress.
  EXPECT_EQ(core->engine.changing->load(), 0u);
}

TEST(ChangesDispatch, AddTextAndTheFontsList) {
  TempDir dir;
  fs::copy_file(corpus("001-trivial/minimal-document.pdf"), dir.path / "one.pdf");
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  const Reply opened = call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "one.pdf") + "}");
  ASSERT_TRUE(opened.is_json()) << reply_text(opened);

  const std::string fonts = reply_text(call(*core, "fonts", "null"));
  EXPECT_TRUE(has(fonts, R"({"family":"Liberation Sans","installed":true,"standard":false})")) << fonts;

  const std::string added = reply_text(call(*core, "pdf_add_text",
      R"({"id":"pdf_1","page":0,"text":{"x":72,"y":100,"text":"Za\u017c\u00f3\u0142\u0107","size":12,"color":"#000000","family":"Helvetica"}})"));
  EXPECT_TRUE(has(added, "\"edits\":1")) << added;
  EXPECT_TRUE(has(added, R"("note":"The text is set in Liberation Sans from this computer, embedded in the PDF.")")) << added;
  EXPECT_EQ(core->engine.changing->load(), 0u);
  EXPECT_EQ(reply_text(call(*core, "pdf_add_text",
                            R"({"id":"pdf_1","page":0,"text":{"x":72,"y":100,"text":"  ","size":12,"color":"#000000","family":"Helvetica"}})")),
            "error: Type the text to add first.");
}

// A page whose inline image (60,000 pixels square) needs more memory than the engine allows:
// drawing it, marking it and adding text to it all say so, and nothing changes.
TEST(ChangesDispatch, AChangeOverTheMemoryBudgetSaysSo) {
  TempDir dir;
  // The image declares 60,000 x 60,000 pixels of 3 bytes, about 10.8 GB once decoded, but carries
  // only four bytes of data. The file stays tiny and the cost appears only when the page is worked
  // on.
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (Hello) Tj ET q 100 0 0 100 100 100 cm "
      "BI /W 60000 /H 60000 /CS /RGB /BPC 8 ID \x01\x02\x03\x04 EI Q";
  write_bytes(dir.path / "huge.pdf",
              make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                        "/Resources << /Font << /F1 5 0 R >> >> >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  ASSERT_TRUE(call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "huge.pdf") + "}").is_json());
  const std::string over = "error: This needs more memory than the PDF engine allows at once; nothing was changed.";
  EXPECT_EQ(reply_text(call(*core, "pdf_render", R"({"id":"pdf_1","page":0,"width":300})")), over);
  EXPECT_EQ(reply_text(call(*core, "pdf_add_mark",
      R"({"id":"pdf_1","at":{"page":0,"rect":{"left":50,"bottom":50,"right":200,"top":120}},"mark":{"kind":"cover","color":"#ffffff"}})")),
            over);
  EXPECT_EQ(reply_text(call(*core, "pdf_add_text",
      R"({"id":"pdf_1","page":0,"text":{"x":72,"y":100,"text":"Hi","size":12,"color":"#000000","family":"Helvetica"}})")),
            over);
  // The document is still listed after the three failures, with no edit counted and nothing to
  // save.
  const std::string docs = reply_text(call(*core, "pdf_docs", "{}"));
  EXPECT_TRUE(has(docs, "\"edits\":0")) << docs;
  EXPECT_TRUE(has(docs, "\"dirty\":false")) << docs;
}

// Saving or exporting to an empty path names no file: refused before anything is written, and
// nothing appears in the working folder.
TEST(ChangesDispatch, AnEmptyPathIsRefusedBeforeWriting) {
  // The ids follow the order of opening: pdf_1 has one page and pdf_2 has four. The picture export
  // is tried with both, once with an empty file path and once with an empty folder, the other
  // field being filled so that the sentence can only be about the empty one.
  TempDir dir;
  fs::copy_file(corpus("001-trivial/minimal-document.pdf"), dir.path / "one.pdf");
  fs::copy_file(corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), dir.path / "four.pdf");
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  ASSERT_TRUE(call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "one.pdf") + "}").is_json());
  ASSERT_TRUE(call(*core, "pdf_open", "{\"path\":" + json_path(dir.path / "four.pdf") + "}").is_json());
  const std::string folder = json_path(dir.path / "pictures");
  struct Case {
    const char* cmd;
    std::string args;
    const char* sentence;
  } cases[] = {
      {"pdf_export_text", R"({"id":"pdf_1","path":""})", "Choose a file name first."},
      {"pdf_save", R"({"id":"pdf_1","path":""})", "Choose a file name first."},
      {"pdf_export_pictures", R"({"id":"pdf_1","format":"png","dpi":72,"path":"","dir":)" + folder + "}",
       "Choose a file name first."},
      {"pdf_export_pictures", R"({"id":"pdf_2","format":"png","dpi":72,"path":"four.png","dir":""})",
       "Choose a folder first."},
  };
  // A relative or empty path would resolve against the working folder, so a stray file would turn
  // up here and not in the temporary folder.
  const fs::path working = fs::current_path();
  // Walking a directory iterator uses it up, so each count starts a new one.
  const auto entries = [](const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  };
  const auto before = entries(working);
  for (const Case& c : cases) {
    EXPECT_EQ(reply_text(call(*core, c.cmd, c.args)), std::string("error: ") + c.sentence) << c.cmd << " " << c.args;
  }
  EXPECT_EQ(entries(working), before);
  // The folder named in the third case did not exist before, so a refusal that came too late could
  // have left it behind.
  EXPECT_FALSE(fs::exists(dir.path / "pictures"));
  // A path that names a file still works.
  EXPECT_TRUE(call(*core, "pdf_export_text", R"({"id":"pdf_1","path":)" + json_path(dir.path / "one.txt") + "}").is_json());
}

}  // namespace
}  // namespace pdf_engine::testing
