#pragma once
// Turning, deleting, moving and inserting pages: one undoable change per call.

#include <string>

#include "engine/engine_error.hpp"
#include "records/page_tool.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

struct EngineState;

// The body of pdf_pages.
EngineResult<app_core::EditReply> apply_page_tool(EngineState& state, const std::string& id,
                                                  app_core::PageTool tool);

}  // namespace pdf_engine
