#pragma once
// Highlights, white-out covers and outline boxes: one rectangle path on a page per mark.

#include <string>

#include "engine/engine_error.hpp"
#include "records/geometry.hpp"
#include "records/mark.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

struct EngineState;

// The body of pdf_add_mark: one undoable change.
EngineResult<app_core::EditReply> add_mark(EngineState& state, const std::string& id,
                                           app_core::Placement at, app_core::Mark mark);

}  // namespace pdf_engine
