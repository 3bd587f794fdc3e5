// Fills that hide what was drawn before them: one rectangle, upright on the page, painted in a
// plain colour with nothing showing through. White-out covers are such fills; knowing them lets
// the text that lies wholly beneath one count as not shown.
#pragma once

#include <cstddef>

extern "C" {
#include <mupdf/fitz.h>
}

#include "model/page_object.hpp"

namespace folvane_pdf::model {

// The corners a path visits, already transformed, as one upright rectangle: `count` points of a
// single closed figure whose sides are horizontal or vertical. False for any other shape.
bool upright_rectangle(const fz_point* points, std::size_t count, fz_rect* out);

// The rectangle a path object paints opaquely in page space, cut to the rectangles that clip it.
// False when the object is not a filled path of one upright rectangle in a plain colour at full
// opacity with normal blending, or when something about it cannot be told for certain: a clip
// that is not a rectangle, a soft mask, optional content.
bool opaque_rectangle(const PageObject& object, fz_rect* out);

}  // namespace folvane_pdf::model
