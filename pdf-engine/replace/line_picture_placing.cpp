/*
 * Solves for the pen position from the ink's extent in page points, then places the whole picture
 * relative to that pen and the baseline.
 */
#include "replace/line_picture_placing.hpp"

#include "pictures/image_objects.hpp"

namespace pdf_engine {

float letters_pen_start(const KeptEdges& edges, const LinePicture& line, float pixels_per_point) {
  // At 4 pixels a point, ink from 5 to 10 spans 1.25 to 2.5 points, so Right with its edge at 200
  // puts the pen at 197.5.
  const float ink_left = static_cast<float>(line.ink_left) / pixels_per_point;
  const float ink_right = static_cast<float>(line.ink_right) / pixels_per_point;
  switch (edges.align) {
    case app_core::Align::Left: return edges.left - ink_left;
    case app_core::Align::Right: return edges.right - ink_right;
    case app_core::Align::Center: return (edges.left + edges.right - ink_left - ink_right) * 0.5f;
  }
  return edges.left - ink_left;
}

EngineResult<float> place_line_picture(const PdfiumCalls& library, FPDF_DOCUMENT document, FPDF_PAGE page,
                                       const LinePicture& line, float pixels_per_point, const KeptEdges& edges,
                                       float baseline, float page_right, NoteList& notes) {
  const float p = pixels_per_point;
  const float pen = letters_pen_start(edges, line, p);
  auto made = new_image_object(library, document, line.picture, static_cast<float>(line.picture.width) / p,
                               static_cast<float>(line.picture.height) / p);
  if (!made) return engine_failure(std::move(made).error());
  // The picture's lower-left corner; its top row is line pixel row origin_y.
  const float x = pen + static_cast<float>(line.origin_x) / p;
  // Pixel rows count downwards and page y upwards, hence the subtraction: origin_y -6 with height
  // 6 puts the bottom on the baseline.
  const float y = baseline - static_cast<float>(line.origin_y + static_cast<std::int64_t>(line.picture.height)) / p;
  library.FPDFPageObj_Transform(made->get(), 1, 0, 0, 1, x, y);
  // The page owns the object from here on, so release gives it up.
  library.FPDFPage_InsertObject(page, made->release());

  // Tested on the ink, as blank margins may overhang unseen; the picture stays placed either way.
  if (pen + static_cast<float>(line.ink_left) / p < -1.0f ||
      pen + static_cast<float>(line.ink_right) / p > page_right + 1.0f) {
    notes.add(kPastTheEdgeNote);
  }
  return pen;
}

}  // namespace pdf_engine
