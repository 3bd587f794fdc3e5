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

// Refuses a block without lines, a line without objects, and a block that does not describe its
// page (an object listed twice, lines whose objects do not hold their texts there): with the
// stale-pick sentence when the page's version moved since the pick, else with the sentence for a
// block the page never held. Answers the page's runs it read (none for a block read from a
// picture).
EngineResult<std::vector<TextRun>> check_block_still_on_page(EngineState& state, const std::string& id,
                                                             const app_core::Block& block);

}  // namespace pdf_engine
