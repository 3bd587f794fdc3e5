#pragma once
// Covering old words in the colour of the paper around them: the box of a line, the paper's
// colour sampled from the page as it was, and the filled rectangle itself.

#include <array>
#include <cstdint>

#include "editor/page_geometry.hpp"
#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"
#include "raster/page_render.hpp"
#include "records/picked_text.hpp"

namespace pdf_engine {

// Red, green, blue, alpha.
using Rgba = std::array<std::uint8_t, 4>;

// The line's rectangle grown on every side by min(1.5, max(0.4, 0.08 x size)), ordered.
PageRect line_box(const app_core::BlockLine& line);

// The most frequent colour on the one-pixel ring two pixels outside the box (page points), read
// from the rendering; white when the ring lies wholly off it. Always opaque.
Rgba sample_paper_colour(const RegionPicture& raster, const PageRect& box);

// A filled rectangle in that colour, without stroke, appended to the page's objects.
EngineResult<void> cover_rect(const PdfiumCalls& library, FPDF_PAGE page, const PageRect& box, Rgba colour);

}  // namespace pdf_engine
