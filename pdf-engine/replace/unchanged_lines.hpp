#pragma once
// Lines the user sent back with the text they had: a replacement leaves them exactly as they
// stand (not rewritten, not covered, not set again, not read back), so that changing one line of
// a block, or none, touches nothing else of it.

#include <cstddef>
#include <string>
#include <vector>

#include "records/picked_text.hpp"
#include "replace/edit_band.hpp"

namespace pdf_engine {

// Line i's new text (white space at its end dropped, as every attempt drops it) is the text the
// line was picked with, likewise trimmed.
bool line_left_as_it_was(const app_core::Block& block, const std::vector<std::string>& texts, std::size_t i);

// Every line is left as it was and no text is set below them.
bool block_left_as_it_was(const app_core::Block& block, const std::vector<std::string>& texts);

// The block with only the lines whose text changes, in their order.
app_core::Block changed_lines_of(const app_core::Block& block, const std::vector<std::string>& texts);

// The strip the changed lines and the texts set below the last line may paint into; lines left
// as they were lie outside it unless a changed line stands beside them, so the pixel count also
// watches them.
EditBand edit_band_for_changes(const app_core::Block& block, const std::vector<std::string>& texts);

}  // namespace pdf_engine
