// Bitmaps: plain byte buffers the caller fills, renders into and reads.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "bitmap_handle.hpp"
#include "guarded_call.hpp"

using namespace folvane_pdf;

extern "C" {

// Returns null on any refusal. A bitmap over the caller's memory only borrows it, so that memory
// has to outlive the handle.
FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride) {
  return api_call<FPDF_BITMAP>(nullptr, [&]() -> FPDF_BITMAP {
    if (width <= 0 || height <= 0) return nullptr;
    if (format != FPDFBitmap_BGRA && format != FPDFBitmap_BGRx) return nullptr;
    // Multiplied in 64 bits, since two large ints overflow an int. The cap also holds width to
    // 2^28, so width * 4 is at most 2^30 and the casts of min_stride to int lose nothing.
    const std::int64_t pixels = std::int64_t{width} * height;
    if (pixels > kMaxBitmapPixels) return nullptr;
    const std::int64_t min_stride = std::int64_t{width} * 4;
    auto* bitmap = new BitmapHandle;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    if (first_scan != nullptr) {
      // A stride of 0 means rows packed without padding; a negative one falls below min_stride and
      // is refused.
      if (stride == 0) stride = static_cast<int>(min_stride);
      if (stride < min_stride) {
        delete bitmap;
        return nullptr;
      }
      bitmap->stride = stride;
      bitmap->buffer = static_cast<unsigned char*>(first_scan);
    } else {
      bitmap->stride = static_cast<int>(min_stride);
      // Zeroed memory makes a new bitmap start as transparent black; in BGRx the fourth byte is 0
      // too until something is drawn.
      bitmap->buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(pixels), 4));
      if (bitmap->buffer == nullptr) {
        delete bitmap;
        return nullptr;
      }
      // Set only for memory from calloc, because FPDFBitmap_Destroy passes the buffer to free when
      // this is true.
      bitmap->owns_buffer = true;
    }
    return to_handle(bitmap);
  });
}

void FPDFBitmap_Destroy(FPDF_BITMAP bitmap_handle) {
  BitmapHandle* bitmap = from_handle(bitmap_handle);
  if (bitmap == nullptr) return;
  if (bitmap->owns_buffer) std::free(bitmap->buffer);
  delete bitmap;
}

// color is 0xAARRGGBB; the rectangle is clipped to the bitmap.
FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap_handle, int left, int top, int width, int height,
                              FPDF_DWORD color) {
  BitmapHandle* bitmap = from_handle(bitmap_handle);
  if (bitmap == nullptr) return 0;
  const std::int64_t x0 = std::max<std::int64_t>(left, 0);
  const std::int64_t y0 = std::max<std::int64_t>(top, 0);
  // The far edges are summed in 64 bits before clipping. Left -5 with width 7 ends at 2, so
  // columns 0 and 1 are filled.
  const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{left} + width, bitmap->width);
  const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{top} + height, bitmap->height);
  // Nothing left after clipping, or a negative width or height, still counts as success.
  if (x0 >= x1 || y0 >= y1) return 1;
  // Bytes in memory order blue, green, red, alpha: 0x80112233 is stored as 33 22 11 80. The fill
  // replaces pixels and does not blend.
  const unsigned char pixel[4] = {
      static_cast<unsigned char>(color & 0xff), static_cast<unsigned char>((color >> 8) & 0xff),
      static_cast<unsigned char>((color >> 16) & 0xff),
      static_cast<unsigned char>(bitmap->format == FPDFBitmap_BGRx ? 0xff : (color >> 24) & 0xff)};
  for (std::int64_t y = y0; y < y1; ++y) {
    // Rows step by stride, not by width * 4, so padding in a caller's buffer keeps its bytes.
    unsigned char* row = bitmap->buffer + y * bitmap->stride;
    for (std::int64_t x = x0; x < x1; ++x) std::memcpy(row + x * 4, pixel, 4);
  }
  return 1;
}

void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap) {
  return bitmap ? from_handle(bitmap)->buffer : nullptr;
}
int FPDFBitmap_GetStride(FPDF_BITMAP bitmap) { return bitmap ? from_handle(bitmap)->stride : 0; }
int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap) { return bitmap ? from_handle(bitmap)->width : 0; }
int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap) { return bitmap ? from_handle(bitmap)->height : 0; }
int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap) {
  return bitmap ? from_handle(bitmap)->format : FPDFBitmap_Unknown;
}

}
