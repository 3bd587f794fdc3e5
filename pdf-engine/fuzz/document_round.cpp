#include "fuzz/document_round.hpp"

#include <cstdio>

#include "engine/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

namespace {

app_core::PageTool page_tool_for(std::uint8_t choice) {
  switch (choice % 4) {
    case 0: return app_core::RotatePage{0, 1};
    case 1: return app_core::DeletePage{0};
    case 2: return app_core::MovePage{0, 1};
    default: return app_core::InsertBlankPage{0, 0};
  }
}

template <class Result>
void note_refusal(DocumentRound& round, const Result& result) {
  if (!result && round.refusal.empty()) round.refusal = error_text(result.error());
}

}  // namespace

bool bind_round_library(const char* library_path) {
  auto bound = bind_pdfium(library_path);
  if (!bound) std::fprintf(stderr, "the PDF library cannot be bound: %s\n", bound.error().c_str());
  return static_cast<bool>(bound);
}

DocumentRound run_document_round(const std::filesystem::path& input,
                                 const std::filesystem::path& output,
                                 const std::filesystem::path& work_folder, std::uint8_t choice) {
  static const EngineOperations operations = default_engine_operations();
  DocumentRound round;
  EngineState state;
  state.library = &pdfium();
  const std::string id = "round";
  auto opened = operations.open_document(state, id, input, std::nullopt);
  note_refusal(round, opened);
  if (!opened) return round;
  round.opened = true;
  round.pages = static_cast<int>(opened->pages.size());
  state.documents.at(id).undo.folder = work_folder / "undo";

  note_refusal(round, operations.render_page(state, id, 0, 120));
  if (choice & 0x80) {
    app_core::Placement at{0, app_core::Rect{10, 10, 60, 30}};
    auto marked = operations.add_mark(state, id, at, app_core::CoverMark{"#336699"});
    note_refusal(round, marked);
    round.changed = static_cast<bool>(marked);
    if (marked) round.saved_pages = static_cast<int>(marked->doc.pages.size());
  } else {
    auto changed = operations.apply_page_tool(state, id, page_tool_for(choice));
    note_refusal(round, changed);
    round.changed = static_cast<bool>(changed);
    if (changed) round.saved_pages = static_cast<int>(changed->doc.pages.size());
  }
  note_refusal(round, operations.render_page(state, id, 0, 120));
  auto saved = operations.save_document(state, id, output);
  note_refusal(round, saved);
  round.saved = static_cast<bool>(saved);
  if (!round.changed) round.saved_pages = round.pages;
  note_refusal(round, operations.undo_last_step(state, id));
  state.documents.clear();
  return round;
}

}  // namespace pdf_engine
