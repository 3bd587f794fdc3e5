#pragma once
// Saving an open document: to the given path, else where it was last saved, else beside the
// opened file under a new name.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/engine_error.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

struct EngineState;

// The body of pdf_save. Leaves undo steps, edits and page versions as they are.
EngineResult<app_core::DocSummary> save_document(EngineState& state, const std::string& id,
                                                 std::optional<std::filesystem::path> target);

}  // namespace pdf_engine
