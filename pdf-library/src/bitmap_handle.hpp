// FPDF_BITMAP: a plain pixel buffer. Only 4-byte formats (BGRA, BGRx) are made by
// FPDFBitmap_CreateEx; stride is exactly 4 * width when the library allocates the buffer.
#pragma once

#include <cstdint>

#include "pdfium_interface.h"

namespace folvane_pdf {

// Largest bitmap the library makes: 2^28 pixels (1 GiB of BGRA). Larger requests fail
// cleanly instead of exhausting memory.
inline constexpr std::int64_t kMaxBitmapPixels = std::int64_t{1} << 28;

struct BitmapHandle {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes per row
  int format = FPDFBitmap_BGRA;
  unsigned char* buffer = nullptr;
  bool owns_buffer = false;
};

inline BitmapHandle* from_handle(FPDF_BITMAP bitmap) { return reinterpret_cast<BitmapHandle*>(bitmap); }
inline FPDF_BITMAP to_handle(BitmapHandle* bitmap) { return reinterpret_cast<FPDF_BITMAP>(bitmap); }

}  // namespace folvane_pdf
