#pragma once
// Picking text: a clicked point or a dragged rectangle on a page becomes the block of text the
// user means, with its lines, page objects, font, colour and alignment.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "records/geometry.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

inline constexpr const char* TURNED_PAGE_REASON =
    "Text on a turned page cannot be changed yet. You can still add text, highlights, white-out and pictures on it.";
inline constexpr const char* NO_TEXT_THERE_REASON =
    "There is no text there. Drag across the words you want to change.";
inline constexpr const char* PAGE_CHANGED_SENTENCE = "The page changed while it was read.";

// Reading the rendered page picture when the area holds no usable page text: document id, page
// index and the area in page coordinates. Empty while this build reads no pictures: the pick
// then answers NO_TEXT_THERE_REASON.
using PictureReader = std::function<EngineResult<app_core::PickResult>(
    EngineState&, const std::string& id, std::uint32_t page, const app_core::Area& area)>;

// A reply without a block that says why.
app_core::PickResult no_block_reply(std::string why);

// The command's operation: the area relative to the page's visible box; the block comes back in
// the same space. A turned page answers TURNED_PAGE_REASON.
EngineResult<app_core::PickResult> pick(EngineState& state, const std::string& id, std::uint32_t page,
                                        app_core::Area area, const PictureReader& read_picture = {});

// The same in page coordinates, without the turned-page check.
EngineResult<app_core::PickResult> pick_text(EngineState& state, const std::string& id, std::uint32_t page,
                                             const app_core::Area& area, const PictureReader& read_picture = {});

}  // namespace pdf_engine
