// pdf_add_mark, pdf_pages, pdf_undo and pdf_save through the dispatcher, the engine thread and
// the real PDF library, with the counts the busy report reads.
#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "editor/engine_test_support.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"

namespace pdf_engine::testing {
namespace {

using app_core::Reply;

Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  auto parsed = app_core::parse_json(args);
  return app_core::dispatch_command(core, cmd, parsed ? std::move(*parsed) : app_core::JsonValue());
}

std::string text(const Reply& reply) {
  if (reply.is_json()) return app_core::write_json(reply.json_value());
  if (reply.is_error()) return "error: " + reply.error_sentence();
  return "bytes";
}

std::string json_text(const std::string& value) { return app_core::write_json(app_core::JsonValue(value)); }

bool has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

TEST(ChangesDispatch, MarkTurnUndoAndSave) {
  TempDir dir;
  fs::copy_file(corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), dir.path / "four.pdf");
  auto core = app_core::new_app_core(FOLVANE_PDFIUM_PATH, dir.path);
  const Reply opened = call(*core, "pdf_open", "{\"path\":" + json_text((dir.path / "four.pdf").string()) + "}");
  if (opened.is_error() && opened.error_sentence().rfind("The PDF engine did not start", 0) == 0) {
    GTEST_SKIP() << opened.error_sentence();
  }
  ASSERT_TRUE(opened.is_json()) << text(opened);

  const std::string marked = text(call(*core, "pdf_add_mark",
      R"({"id":"pdf_1","at":{"page":1,"rect":{"left":50,"bottom":50,"right":200,"top":120}},"mark":{"kind":"highlight","color":"#ffe066"}})"));
  EXPECT_TRUE(has(marked, "\"edits\":1")) << marked;
  EXPECT_TRUE(has(marked, "\"canUndo\":true")) << marked;
  EXPECT_TRUE(has(marked, "\"note\":null")) << marked;
  EXPECT_EQ(core->engine.unsaved->load(), 1u);
  EXPECT_EQ(core->engine.changing->load(), 0u);
  EXPECT_EQ(text(call(*core, "busy", "{}")), "\"a PDF has changes that are not saved yet\"");

  const std::string small = text(call(*core, "pdf_add_mark",
      R"({"id":"pdf_1","at":{"page":0,"rect":{"left":50,"bottom":50,"right":50.2,"top":120}},"mark":{"kind":"cover","color":"#ffffff"}})"));
  EXPECT_EQ(small, "error: Drag across the part of the page to mark.");

  const std::string turned = text(call(*core, "pdf_pages", R"({"id":"pdf_1","tool":{"kind":"rotate","page":0,"quarters":1}})"));
  EXPECT_TRUE(has(turned, "\"edits\":2")) << turned;
  EXPECT_EQ(text(call(*core, "pdf_pages", R"({"id":"pdf_1","tool":{"kind":"move","page":2,"to":2}})")),
            "error: The page is there already.");

  const std::string undone = text(call(*core, "pdf_undo", R"({"id":"pdf_1"})"));
  EXPECT_TRUE(has(undone, "\"edits\":1")) << undone;
  EXPECT_TRUE(has(undone, "\"dirty\":true")) << undone;

  const std::string saved = text(call(*core, "pdf_save", R"({"id":"pdf_1"})"));
  const std::string target = (dir.path / "four (edited).pdf").string();
  EXPECT_TRUE(has(saved, "\"doc\":{")) << saved;
  EXPECT_TRUE(has(saved, "\"savedTo\":" + json_text(target))) << saved;
  EXPECT_TRUE(has(saved, "\"dirty\":false")) << saved;
  EXPECT_TRUE(fs::exists(target));
  // Saving changes nothing, so the engine loop recounts only after the reply has gone; any later
  // job runs after that recount.
  ASSERT_TRUE(call(*core, "pdf_docs", "{}").is_json());
  EXPECT_EQ(core->engine.unsaved->load(), 0u);
  EXPECT_EQ(text(call(*core, "busy", "{}")), "null");

  EXPECT_EQ(text(call(*core, "pdf_undo", R"({"id":"pdf_1"})")).find("\"edits\":0") != std::string::npos, true);
  EXPECT_EQ(text(call(*core, "pdf_undo", R"({"id":"pdf_1"})")), "error: There is nothing to undo.");
  EXPECT_EQ(text(call(*core, "pdf_undo", R"({"id":"pdf_9"})")), "error: That PDF is not open any more.");
  EXPECT_EQ(core->engine.changing->load(), 0u);
}

}  // namespace
}  // namespace pdf_engine::testing
