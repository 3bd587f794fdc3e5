/*
 * Runs one document through a fixed series of engine commands and records what each answered.
 * Every command goes through the log's run, which times it and keeps the first refusal, while the
 * round notes page counts and successes. Only a failed open ends the round early; after any other
 * refusal the remaining commands still run, so they also meet a document whose change was turned
 * down. Each round has its own EngineState, but all use the one bound library.
 */
#include "fuzz/document_round.hpp"

#include <cstdio>

#include "operations/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

namespace {

app_core::PageTool page_tool_for(std::uint8_t choice) {
  // The remainder picks the tool: a choice of 6 gives 2 and moves a page. The caller takes this
  // path only for choices below 128.
  switch (choice % 4) {
    case 0: return app_core::RotatePage{0, 1};
    case 1: return app_core::DeletePage{0};
    case 2: return app_core::MovePage{0, 1};
    default: return app_core::InsertBlankPage{0, 0};
  }
}

// Draws and picks every page of the open document `id`, as a reader paging through it would.
void draw_and_pick_every_page(const EngineOperations& operations, EngineState& state, const std::string& id,
                              DocumentRound& round) {
  // Page count and sizes are taken once, before the loop; drawing and picking are then noted
  // separately, so a page can fail one and pass the other.
  const app_core::DocSummary summary = operations.document_summary(state.documents.at(id));
  const auto note = [](std::string& list, std::size_t page) {
    list += (list.empty() ? "" : ",") + std::to_string(page + 1);
  };
  for (std::size_t page = 0; page < summary.pages.size(); ++page) {
    const auto index = static_cast<std::uint32_t>(page);
    if (round.log.run("render", [&] { return operations.render_page(state, id, index, 120); })) ++round.drawn_pages;
    else note(round.undrawn, page);
    const app_core::Rect whole{0, 0, summary.pages[page].width, summary.pages[page].height};
    auto picked = round.log.run("pick a box", [&] { return operations.pick(state, id, index, app_core::RectArea{whole}); });
    if (picked) ++round.picked_pages;
    else note(round.unpicked, page);
  }
}

}  // namespace

bool bind_round_library(const char* library_path) {
  auto bound = bind_pdfium(library_path);
  if (!bound) std::fprintf(stderr, "the PDF library cannot be bound: %s\n", bound.error().c_str());
  return static_cast<bool>(bound);
}

DocumentRound run_document_round(const std::filesystem::path& input,
                                 const std::filesystem::path& output,
                                 const std::filesystem::path& work_folder, std::uint8_t choice,
                                 const EngineOperations* chosen, bool every_page) {
  // Built on the first call and kept for later rounds.
  static const EngineOperations engine_operations = default_engine_operations();
  const EngineOperations& operations = chosen != nullptr ? *chosen : engine_operations;
  DocumentRound round;
  CommandLog& log = round.log;
  EngineState state;
  state.library = &pdfium();
  const std::string id = "round";
  auto opened = log.run("open", [&] { return operations.open_document(state, id, input, std::nullopt); });
  // The round returned here has its default values apart from the log, which holds the reason for
  // the refusal.
  if (!opened) return round;
  round.opened = true;
  round.pages = static_cast<int>(opened->pages.size());
  // The document's entry is needed to set this, so it follows the open, and it precedes the first
  // change so that undo data goes under the work folder.
  state.documents.at(id).undo.folder = work_folder / "undo";
  if (every_page) draw_and_pick_every_page(operations, state, id, round);

  log.run("render", [&] { return operations.render_page(state, id, 0, 120); });
  // The top bit chooses between a mark and a page tool: 0x85 adds a mark, 0x05 rotates by way of 5
  // % 4 = 1 only if 1 were the rotate case, so it deletes page 0.
  if (choice & 0x80) {
    app_core::Placement at{0, app_core::Rect{10, 10, 60, 30}};
    auto marked = log.run("mark", [&] { return operations.add_mark(state, id, at, app_core::CoverMark{"#336699"}); });
    round.changed = static_cast<bool>(marked);
    if (marked) round.saved_pages = static_cast<int>(marked->doc.pages.size());
  } else {
    auto changed = log.run("page tool", [&] { return operations.apply_page_tool(state, id, page_tool_for(choice)); });
    round.changed = static_cast<bool>(changed);
    if (changed) round.saved_pages = static_cast<int>(changed->doc.pages.size());
  }
  log.run("render", [&] { return operations.render_page(state, id, 0, 120); });
  round.text = run_text_commands(operations, state, id, choice, /*with_export=*/false, log);
  // Saving comes before the undo so that the output holds the change.
  auto saved = log.run("save", [&] { return operations.save_document(state, id, output); });
  round.saved = static_cast<bool>(saved);
  // Without a change the count from opening stands. A page list returned by the save then
  // overrides either count unless it is empty: three pages less one deleted should give 2 both
  // times.
  if (!round.changed) round.saved_pages = round.pages;
  if (saved && !saved->pages.empty()) round.saved_pages = static_cast<int>(saved->pages.size());
  log.run("undo", [&] { return operations.undo_last_step(state, id); });
  state.documents.clear();
  return round;
}

}  // namespace pdf_engine
