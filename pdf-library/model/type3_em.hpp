// How tall a Type 3 font's text shows. Other fonts draw an em of one text-space unit, so Tf is the
// size a reader sees; a Type 3 font's glyphs are drawn through its own FontMatrix in units it
// chooses, so at Tf 58 a font with a small matrix may show text 9 points tall.
#pragma once

extern "C" {
#include <mupdf/fitz.h>
}

namespace folvane_pdf::model {

// The em a font's glyphs show, in text-space units: 1 for a font that is not Type 3 or whose glyphs
// show no extent. For a Type 3 font it is read from its glyphs' boxes through the FontMatrix: the
// tall letters of a usual face reach 0.7 em above the baseline and its letters span 0.91 em from
// the lowest to the highest; the larger of the two estimates holds (a font of capitals has no
// descenders). May throw MuPDF errors: call inside fz_try.
float type3_em(fz_context* ctx, fz_font* font);

}  // namespace folvane_pdf::model
