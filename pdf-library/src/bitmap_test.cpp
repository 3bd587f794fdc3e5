/*
 * Exercises bitmaps through the public C functions: which sizes are refused, how rows are laid
 * out, how fills are clipped and stored, and who owns the pixels. Each test makes its own bitmap
 * and reads results back through the getters or straight from memory, so the byte order is checked
 * as well as the return values.
 */
#include <climits>
#include <cstdint>
#include <vector>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

TEST(Bitmap, RefusesSizesItCannotMake) {
  // The last size is 2^29 pixels, twice the cap, though each side is modest; INT_MAX by 1 passes
  // the cap on width alone.
  const int sizes[][2] = {{0, 10}, {10, 0}, {-1, 10}, {10, -5}, {INT_MAX, INT_MAX},
                          {100000, 100000}, {INT_MAX, 1}, {1 << 15, 1 << 14}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(size[0], size[1], FPDFBitmap_BGRA, nullptr, 0);
    EXPECT_EQ(bitmap, nullptr);
    // Destroying null does nothing, so this only matters if a bitmap was made after all.
    FPDFBitmap_Destroy(bitmap);
  }
}

TEST(Bitmap, StrideIsFourBytesPerPixel) {
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(37, 5, FPDFBitmap_BGRA, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FPDFBitmap_GetStride(bitmap), 148);
  EXPECT_EQ(FPDFBitmap_GetWidth(bitmap), 37);
  EXPECT_EQ(FPDFBitmap_GetHeight(bitmap), 5);
  EXPECT_EQ(FPDFBitmap_GetFormat(bitmap), FPDFBitmap_BGRA);
  EXPECT_NE(FPDFBitmap_GetBuffer(bitmap), nullptr);
  FPDFBitmap_Destroy(bitmap);
}

TEST(Bitmap, FillRectIsClippedAndWritesBgra) {
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(4, 3, FPDFBitmap_BGRA, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // White first, so that pixels a later fill should miss can be told from those it wrote.
  FPDFBitmap_FillRect(bitmap, 0, 0, 4, 3, 0xFFFFFFFF);
  // Reaches past every edge, and one rectangle overflows int arithmetic.
  EXPECT_TRUE(FPDFBitmap_FillRect(bitmap, -5, 1, 7, 100, 0x80112233));
  // Left + width exceeds INT_MAX and the bottom edge comes to -1, so nothing is drawn and the call
  // still succeeds.
  EXPECT_TRUE(FPDFBitmap_FillRect(bitmap, INT_MAX - 1, INT_MIN, INT_MAX, INT_MAX, 0xFF000000));
  const auto* p = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap));
  const int stride = FPDFBitmap_GetStride(bitmap);
  auto pixel = [&](int x, int y) { return std::vector<int>(p + y * stride + x * 4, p + y * stride + x * 4 + 4); };
  EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 255, 255, 255}));
  // The fill from -5, 1 covers columns 0 to 1 and rows 1 to 2; (0, 0) lies just above it and (2,
  // 1) just right of it.
  EXPECT_EQ(pixel(1, 1), (std::vector<int>{0x33, 0x22, 0x11, 0x80}));
  EXPECT_EQ(pixel(1, 2), (std::vector<int>{0x33, 0x22, 0x11, 0x80}));
  EXPECT_EQ(pixel(2, 1), (std::vector<int>{255, 255, 255, 255}));
  FPDFBitmap_Destroy(bitmap);
}

TEST(Bitmap, UsesTheCallersBuffer) {
  // Rows of 64 bytes hold 40 bytes of pixels and 24 of padding, so an offset worked out from the
  // width would miss the last pixel at byte 612.
  std::vector<unsigned char> memory(10 * 64, 0);
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(10, 10, FPDFBitmap_BGRx, memory.data(), 64);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(FPDFBitmap_GetBuffer(bitmap), memory.data());
  EXPECT_EQ(FPDFBitmap_GetStride(bitmap), 64);
  FPDFBitmap_FillRect(bitmap, 9, 9, 1, 1, 0x00010203);
  EXPECT_EQ(memory[9 * 64 + 9 * 4 + 0], 3);
  EXPECT_EQ(memory[9 * 64 + 9 * 4 + 3], 255);  // BGRx has no alpha: written opaque
  // The vector still owns its memory after this, and the next call passes it again: 20 pixels need
  // 80 bytes a row, more than 64.
  FPDFBitmap_Destroy(bitmap);
  // A stride too small for the width is refused.
  EXPECT_EQ(FPDFBitmap_CreateEx(20, 10, FPDFBitmap_BGRA, memory.data(), 64), nullptr);
}

}  // namespace
}  // namespace folvane_pdf::testing
