/*
 * Turns 8-bit RGBA rows into a PNG held in memory. The alpha bytes are scanned first to pick RGB
 * or RGBA output, then libpng is driven row by row, and its write callback appends the compressed
 * data to a byte vector reached through a shared sink. Errors travel through the same sink: the
 * error callback stores the text there and jumps back to the setjmp point, and the resulting false
 * becomes the caller's error string.
 */
#include "raster/png_encoder.hpp"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <new>

namespace pdf_engine {

namespace {

// What libpng's callbacks reach; plain data, because libpng leaves by longjmp.
struct PngSink {
  std::vector<std::uint8_t>* bytes;
  char message[256];
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  // Raised only after the catch block has ended: png_error leaves by longjmp, and jumping out of a
  // live handler would skip the release of the caught exception.
  if (failed) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

void remember_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message ? message : "PNG error");
  // libpng requires that its error callback does not return. An error while the picture is being
  // written lands at the setjmp in write_png, which frees both structs.
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// The libpng part, free of C++ objects with destructors: it may leave by longjmp.
bool write_png(PngSink* sink, const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height,
               std::size_t stride, bool opaque) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, remember_error, ignore_warning);
  if (png == nullptr) {
    std::snprintf(sink->message, sizeof sink->message, "the PNG encoder could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, append_bytes, flush_nothing);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, kPagePictureFilter);
  png_set_IHDR(png, info, width, height, 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Opaque rows go in as RGBA all the same: libpng drops the fourth byte as it writes.
  if (opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * stride));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool fully_opaque(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride) {
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
    std::uint8_t all = 255;
    // The AND stays 255 only while each alpha is 255; a single 128 leaves at most 128. Testing
    // once per row keeps the inner loop free of branches.
    for (std::uint32_t x = 0; x < width; ++x) all &= row[std::size_t{x} * 4 + 3];
    if (all != 255) return false;
  }
  return true;
}

app_core::Expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(
    const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height, std::size_t stride) {
  if (width == 0 || height == 0 || rgba == nullptr) {
    return app_core::unexpected(std::string("the picture is empty"));
  }
  // Owned here and not in write_png, so a longjmp, which ends inside write_png, does not bypass
  // the vector's destructor.
  std::vector<std::uint8_t> bytes;
  // Rendered pages compress to a small part of their raw size; start with room for that.
  bytes.reserve(static_cast<std::size_t>(width) * height / 2 + 1024);
  PngSink sink{&bytes, {0}};
  if (!write_png(&sink, rgba, width, height, stride, fully_opaque(rgba, width, height, stride))) return app_core::unexpected(std::string(sink.message));
  return bytes;
}

}  // namespace pdf_engine
