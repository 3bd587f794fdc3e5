// What a page's content costs to read before it is read, where MuPDF cannot be stopped midway.
//
// A content stream filtered as a bilevel picture (JBIG2) is decoded whole, by a decoder no
// cookie reaches, before the first operator is read: one declaring a 100,000 x 100,000 picture
// holds the engine for a minute at every reading of the page, and decodes into no operators.
#pragma once

#include <cstdint>
#include <span>

extern "C" {
#include <mupdf/pdf.h>
}

namespace folvane_pdf {

// Most pixels the pictures in one page's content streams may declare: a few seconds of decoding.
inline constexpr std::uint64_t kMostContentPicturePixels = std::uint64_t{1} << 26;

// The pixels the pages and regions of JBIG2 data declare, added up; UINT64_MAX when one of them
// leaves its height open.
std::uint64_t jbig2_declared_pixels(std::span<const unsigned char> data);

// Whether reading the page's content would decode more picture data than allowed. Throws like
// any MuPDF call.
bool content_costs_too_much(fz_context* ctx, pdf_obj* page);

}  // namespace folvane_pdf
