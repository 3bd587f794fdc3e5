// The property the content fuzz target checks, shared with the regression test of its findings:
// a page's content parsed into objects, written back and parsed again gives the same objects,
// drawn in the same places and reading as the same text; content the writer must not write again
// is refused. Text decoding and font facts run on every text object on the way.
#pragma once

#include <string>
#include <string_view>

extern "C" {
#include <mupdf/fitz.h>
}

namespace folvane_pdf::model::testing {

// `content` is a page's content stream (several where it holds "%%NEXT"), drawn with
// page_with_every_resource. Empty when the content passes (or does not parse at all); otherwise
// what went wrong.
std::string content_round_trip_fault(fz_context* ctx, std::string_view content);

}  // namespace folvane_pdf::model::testing
