#pragma once
// What the replacement tests share: hand-made pages, painting straight onto a page the way an
// attempt does, and the log's warnings caught for the whole test process.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/page_geometry.hpp"
#include "engine/engine_state.hpp"
#include "records/picked_text.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine::testing {

// A US Letter page (612 x 792) with one line of Helvetica text near the bottom
// ("Total 42" at baseline 100, size 10) and, when `crop` is set, that crop box.
std::string letter_page_pdf(const std::string& page_keys = "");

// A US Letter page with that content stream, Helvetica as /F1 beside `fonts` (entries of the
// font dictionary) and these extra resource entries; `more_objects` become objects 6, 7 and on
// (a Type 3 font's glyph procedures, say).
std::string pdf_with_content(const std::string& content, const std::string& resources = "",
                             const std::string& fonts = "", const std::vector<std::string>& more_objects = {});

// Writes `pdf` into `folder` under `name` and gives its path.
std::filesystem::path write_pdf(const std::filesystem::path& folder, const std::string& name,
                                const std::string& pdf);

// Fills the page-space rectangle in an opaque colour as the last object of the page and
// regenerates the content. False when the library refused a step.
bool paint_rect(Document& document, std::uint32_t page, const PageRect& rect, std::uint32_t rgb);

// The line of the first run of the document's first page that `which` accepts, picked at the
// run's middle, or by a box around the run alone (the pick takes visible-box points). None when
// no run is accepted or the pick finds no block.
std::optional<app_core::Block> pick_run_line(EngineState& state, const std::string& id,
                                             const std::function<bool(const TextRun&)>& which, bool alone = false);

// The warnings logged since the last call (every target), one per line.
std::string take_logged_warnings();

}  // namespace pdf_engine::testing
