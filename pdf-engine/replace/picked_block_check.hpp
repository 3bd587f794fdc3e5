#pragma once
// Whether a picked block still describes the page it names. The block comes back from the
// interface as any request does; one whose lines' objects no longer hold its lines' texts (the
// page changed, or the block was picked in another document) would cover and rewrite text the
// user never picked, so it is refused before anything is changed.

#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "records/picked_text.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

// A block with lines, each object listed once in the whole block.
bool block_has_its_own_lines(const app_core::Block& block);

// Each line's objects are text runs of the page whose texts, in the line's order, read the
// line's text, white space aside.
bool lines_hold_their_texts(const app_core::Block& block, const std::vector<TextRun>& page_runs);

// The stale-pick sentence unless the block has its own lines and, for a block read from the
// page's text, they hold their texts on the block's page now. Answers the page's runs it read
// (none for a block read from a picture).
EngineResult<std::vector<TextRun>> check_block_still_on_page(EngineState& state, const std::string& id,
                                                             const app_core::Block& block);

}  // namespace pdf_engine
