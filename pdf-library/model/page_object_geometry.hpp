// Where a page object lies on its page, and its colours as RGB.
#pragma once

#include "model/page_object.hpp"

namespace folvane_pdf::model {

// The four corners of the object's box in page space, in the object's own orientation (for text:
// along the baseline, from the descender to the ascender). False when the object has no extent.
// May throw MuPDF errors: call inside fz_try.
bool object_quad(fz_context* ctx, pdf_document* doc, pdf_obj* page, const PageObject& object,
                 fz_quad* quad);

// Where a horizontal text object's glyph advances run along its baseline in page space: from
// the first glyph's origin to the end of the last glyph's advance (spacing after it left out).
// False for vertical text or a show without glyphs. May throw MuPDF errors: call inside fz_try.
bool text_advance_span(fz_context* ctx, const PageObject& object, fz_point* start, fz_point* end);

// A text object's matrix in page space: horizontal scaling, then the text matrix at its first
// glyph (after any TJ adjustment before it) with the rise, then the CTM. Needs object.text.
fz_matrix text_object_matrix(const PageObject& object);

// Where a glyph of a horizontal show starts along its baseline: the pen position in text space
// (horizontal scaling applied), from the show's text matrix, after the adjustments before it.
// NaN for vertical text or a glyph the font does not have. May throw MuPDF errors.
float glyph_origin(fz_context* ctx, const PageObject& object, size_t glyph);

// The colour as 0-255 RGB, or false when it is a pattern or cannot be converted.
// May throw MuPDF errors: call inside fz_try.
bool color_rgb(fz_context* ctx, pdf_obj* page, const ColorState& color, unsigned int rgb[3]);

// The fill or stroke alpha in effect for the object (ExtGStates of its chain and its own).
float effective_alpha(const PageObject& object, bool stroke);

}  // namespace folvane_pdf::model
