#pragma once
// Picking text in a page picture: when a click or a dragged box finds no usable text object,
// the rendered page is read by text recognition, measured on its pixels and matched to an
// installed family, giving a drawn block, or the reason there is none in words that say what
// to do next.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_matching.hpp"
#include "records/geometry.hpp"
#include "records/picked_text.hpp"
#include "records/replies.hpp"

namespace pdf_engine {

inline constexpr const char* kPictureNotReadSentence =
    "No text could be read in this part of the picture. Drag a box around the words.";

// Pixels per point of the picture a pick reads.
inline constexpr float kPickRenderScale = 4.0f;

// The block read from the page picture at `area` (page coordinates) of page `page`, or the
// reason there is none. The engine's font index is built first when it is missing. This is the
// picture reader of the pick.
EngineResult<app_core::PickResult> pick_from_picture(EngineState& state, const std::string& id, std::uint32_t page,
                                                     const app_core::Area& area);

// Whether a picture object of the page overlaps the rectangle (page coordinates).
bool area_has_picture(const PdfiumCalls& library, FPDF_PAGE page, const app_core::Rect& area);

// The union of the lines' rectangles, from the first line's; a NaN bound leaves the other. The
// rectangle of every picked block, read from page text or from a picture.
app_core::Rect block_rect(const std::vector<app_core::BlockLine>& lines);

// The matched row, else the first row of the table (Arial).
const KnownFamily* family_or_default(const KnownFamily* matched);

// The size factor and stretch of a drawn block from the match and the line's ascent in pixels:
// a small width difference is folded into the size, a larger one kept within 0.8 to 1.25.
struct DrawnScale {
  float factor = 0;
  float stretch = 1;
};
DrawnScale drawn_scale(const std::optional<FontMatch>& match, std::uint64_t ascent);

}  // namespace pdf_engine
