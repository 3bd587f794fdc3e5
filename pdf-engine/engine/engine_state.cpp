/*
 * Lookups and bookkeeping over the state that the engine thread lends to each job.
 */
#include "engine/engine_state.hpp"

#include <malloc.h>

namespace pdf_engine {

EngineResult<Document*> document_by_id(EngineState& state, const std::string& id) {
  auto found = state.documents.find(id);
  if (found == state.documents.end()) return engine_failure("That PDF is not open any more.");
  // Points into the map: adding documents leaves it valid, erasing this one does not.
  return &found->second;
}

const FontIndex& engine_font_index(EngineState& state) {
  if (!state.font_index) state.font_index = scan_system_fonts();
  return *state.font_index;
}

void give_back_free_memory() { malloc_trim(0); }

uint64_t count_unsaved_documents(const EngineState& state) {
  uint64_t sum = 0;
  // Adds up the flags themselves, so the sum is a count only while dirty is 0 or 1.
  for (const auto& entry : state.documents) sum += entry.second.dirty;
  return sum;
}

}  // namespace pdf_engine
