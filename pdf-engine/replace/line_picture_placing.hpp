#pragma once
// A line composed in letters of the page goes onto the page as one picture with a soft mask:
// its ink, not the picture's blank edges, lands on the edge of the old line that the user chose
// to keep, and line pixel row 0 lies on the baseline.

#include "engine/engine_error.hpp"
#include "engine/pdfium_binding.hpp"
#include "records/geometry.hpp"
#include "replace/letters_layout.hpp"
#include "replace/notes.hpp"

namespace pdf_engine {

struct KeptEdges {
  app_core::Align align = app_core::Align::Left;
  float left = 0;   // the old line's edges, page points
  float right = 0;
};

// Where the line's pen starts on the page (page points) so that its ink keeps the chosen edge.
float letters_pen_start(const KeptEdges& edges, const LinePicture& line, float pixels_per_point);

// Appends the picture to the page's objects over the old line, on `baseline`; notes ink that
// runs more than a point past the page's left edge or `page_right`. Gives the pen start.
EngineResult<float> place_line_picture(const PdfiumCalls& library, FPDF_DOCUMENT document, FPDF_PAGE page,
                                       const LinePicture& line, float pixels_per_point, const KeptEdges& edges,
                                       float baseline, float page_right, NoteList& notes);

}  // namespace pdf_engine
