#pragma once
// The letter and word spacing (Tc, Tw) a line's words were set with: the spacing most of its
// visible characters were drawn with. Producers set a spacing of its own for a single object
// (groff through Ghostscript spaces a word's first letters with Tc, justification sets each
// object's Tw), and text written anew into such an object must not take it along.

#include <span>

#include "engine/pdfium_binding.hpp"
#include "text/text_runs.hpp"

namespace pdf_engine {

struct TextSpacing {
  float letter = 0;  // Tc, unscaled text space units
  float word = 0;    // Tw
  // Where the line's words are objects of their own set apart by moves, with no blank drawn: the
  // middle of those moves in em, which a typed blank becomes too; 0 otherwise.
  float blank_em = 0;
  bool operator==(const TextSpacing&) const = default;
};

// Each run's spacing weighted by its characters that are not white space; between spacings of
// equal weight the smaller one. Runs whose spacing cannot be read count as unspaced. `runs` are
// the line's, in their order along it.
TextSpacing line_spacing(const PdfiumCalls& library, FPDF_PAGE page, std::span<const TextRun> runs);

}  // namespace pdf_engine
