/*
 * Plays one editing turn on an open document: a box pick, a click pick, a replacement of the
 * picked block, an added line and, on request, a reading of the page lines. One byte decides the
 * page, box, texts, alignment and font, so the same document and byte ask for the same first
 * command. Each step feeds the next: the box's first line gives the click point, either pick gives
 * the block to replace, and the point also places the added text. A second function supplies
 * operations that leave recognition out.
 */
#include "fuzz/text_round.hpp"

#include <algorithm>

#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "export/text_export.hpp"
#include "text/pick.hpp"

namespace pdf_engine {

namespace {

// Texts a user might type in place of a line: a word, nothing, letters few fonts hold, a longer
// line, a tab and a line break.
constexpr const char* kReplacements[] = {"Changed", "", "\xC3\x84\xC3\x96\xC3\x9C \xC3\x9F \xE2\x82\xAC \xE2\x98\x83",
                                         "A longer line of replaced text, 12,345.67", "tab\there\nand a line"};

}  // namespace

TextCommands run_text_commands(const EngineOperations& operations, EngineState& state, const std::string& id,
                               std::uint8_t choice, bool with_export, CommandLog& log) {
  TextCommands commands;
  const auto found = state.documents.find(id);
  if (found == state.documents.end()) return commands;
  const app_core::DocSummary summary = operations.document_summary(found->second);
  if (summary.pages.empty()) return commands;
  // The high four bits give 0 to 15, so pages past the sixteenth are not reached. With three
  // pages, choice 0x50 gives 5 % 3, page index 2. The check for no pages must come first, or this
  // would divide by zero.
  const std::uint32_t page = (choice >> 4) % summary.pages.size();
  const float width = summary.pages[page].width, height = summary.pages[page].height;

  // A box over the whole page or its upper half, then a click in the middle of the first line
  // it found (or of the page).
  const float bottom = (choice & 1) != 0 ? height / 2 : 0;
  auto boxed = log.run("pick a box", [&] {
    return operations.pick(state, id, page, app_core::RectArea{app_core::Rect{0, bottom, width, height}});
  });
  float x = width / 2, y = height / 2;
  if (boxed && boxed->block && !boxed->block->lines.empty()) {
    const app_core::Rect& line = boxed->block->lines.front().rect;
    x = (line.left + line.right) / 2;
    y = (line.bottom + line.top) / 2;
  }
  auto clicked = log.run("pick a click", [&] { return operations.pick(state, id, page, app_core::PointArea{x, y}); });

  std::optional<app_core::Block> block;
  // The click's block wins over the box's; with neither, nothing is replaced but a line is still
  // added.
  if (clicked && clicked->block) block = clicked->block;
  else if (boxed && boxed->block) block = boxed->block;
  commands.picked = block.has_value();
  if (block) {
    // One text for each line of the block, and at least one when the block has no lines.
    std::vector<std::string> texts(std::max<std::size_t>(block->lines.size(), 1),
                                   kReplacements[choice % std::size(kReplacements)]);
    // Two bits give 0 to 3 and the remainder folds 3 back to 0, so the cast sees only 0 to 2.
    const app_core::Align align = static_cast<app_core::Align>((choice >> 2) % 3);
    auto replaced = log.run("replace", [&] { return operations.replace(state, id, *block, texts, align); });
    commands.replaced = static_cast<bool>(replaced);
  }

  // Shifting the index by three makes this differ from the replacement: choice 0 replaces with
  // entry 0 and adds entry 3. Choice 3 lands on entry 1, the empty text, which becomes "Added"
  // below.
  app_core::NewText text{x, y - 20, kReplacements[(choice + 3) % std::size(kReplacements)], 12, "#204080",
                         (choice & 2) != 0 ? "Helvetica" : "DejaVu Sans", (choice & 4) != 0, (choice & 8) != 0};
  if (text.text.empty()) text.text = "Added";
  auto added = log.run("add text", [&] { return operations.add_text(state, id, page, text); });
  commands.added = static_cast<bool>(added);

  if (with_export) {
    // The commands above were given the whole state, so the document is looked up afresh instead
    // of through the earlier iterator.
    const auto still = state.documents.find(id);
    if (still != state.documents.end()) {
      auto lines = log.run("export text", [&] { return operations.read_page_lines(still->second, CancelToken{}); });
      commands.exported = static_cast<bool>(lines);
    }
  }
  return commands;
}

EngineOperations text_fuzz_operations() {
  EngineOperations operations = default_engine_operations();
  operations.pick = [](EngineState& state, const std::string& id, std::uint32_t page, app_core::Area area) {
    return pick(state, id, page, std::move(area), PictureReader{});
  };
  operations.read_page_lines = [](Document& document, const CancelToken&) {
    return read_page_lines(pdfium(), document, PageRecognizer{});
  };
  return operations;
}

}  // namespace pdf_engine
