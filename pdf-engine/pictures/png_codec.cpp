// PNG through libpng. libpng reports errors by longjmp, so the functions that call it keep
// no C++ object with a destructor between setjmp and the calls: every such object belongs to
// the caller and is reached through a pointer.

#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

namespace {

// A plain array, so a longjmp has no destructor to skip; a message longer than 255 characters is
// cut.
struct PngFailure {
  char message[256] = "";
};

// A read cursor over the caller's bytes, which are not owned. offset never passes size, so size -
// offset cannot wrap.
struct PngMemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

// The text is copied first, because the jump leaves for the setjmp in the decoder or encoder and
// libpng must not get control back from here.
void on_png_error(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngMemorySource*>(png_get_io_ptr(png));
  // With 100 bytes, offset 90 and a request for 16, 10 < 16 stops the read. Comparing the
  // remainder avoids an overflowing offset + length.
  if (source->size - source->offset < length) png_error(png, "the file ends too early");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

// Keeps the try block out of the function that uses setjmp and turns a failed allocation into
// false, which the caller passes on through png_error.
bool allocate_pixels(DecodedPicture* picture) noexcept {
  try {
    picture->pixels.assign(picture->row_bytes() * picture->height, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool layout_for_png(int channels, PixelLayout* layout) {
  switch (channels) {
    case 1: *layout = PixelLayout::Grey; return true;
    case 2: *layout = PixelLayout::GreyAlpha; return true;
    case 3: *layout = PixelLayout::Rgb; return true;
    case 4: *layout = PixelLayout::Rgba; return true;
    default: return false;
  }
}

// Fills `out` and `orientation`; on failure writes the reason into `failure` and returns false.
bool decode_png_raw(PngMemorySource* source, PngFailure* failure, DecodedPicture* out,
                    unsigned* orientation) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error,
                                           on_png_warning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  // Returns 0 at first; a later png_error comes back here with 1, after on_png_error has filled
  // the message. png and info are set before this point and not changed until they are destroyed,
  // so their values hold after the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, source, read_from_memory);
  png_read_info(png, info);

  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  // From here the stored form is widened to whole 8-bit or 16-bit samples: palette entries become
  // RGB, small grey samples are scaled up (a 1-bit 1 becomes 255), and tRNS transparency becomes
  // an alpha channel. A palette picture with tRNS thus ends with four channels.
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // PNG stores 16-bit samples high byte first, while the picture holds them in the machine's
  // order.
  if (bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  const int passes = png_set_interlace_handling(png);
  // Must follow the requests above: only now do the channel count, depth and row size describe the
  // converted rows.
  png_read_update_info(png, info);

  PixelLayout layout;
  if (!layout_for_png(png_get_channels(png, info), &layout)) {
    png_error(png, "unsupported channel count");
  }
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  out->width = width;
  out->height = height;
  out->layout = layout;
  out->depth = depth == 16 ? PixelDepth::U16 : PixelDepth::U8;
  if (png_get_rowbytes(png, info) != out->row_bytes()) png_error(png, "unexpected row size");
  // Checked before allocating, since the header alone decides how much memory is asked for. The
  // branch cleans up by itself because png_error would jump past the destructor of problem.
  if (auto problem = decode_allowance_problem(width, height, out->bytes_per_pixel())) {
    std::snprintf(failure->message, sizeof failure->message, "%s", problem->c_str());
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
#ifdef PNG_eXIf_SUPPORTED
  png_uint_32 exif_length = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_length, &exif) != 0 && exif != nullptr) {
    *orientation = static_cast<unsigned>(orientation_from_exif({exif, exif_length}));
  }
#endif
  if (!allocate_pixels(out)) png_error(png, "out of memory");
  const std::size_t row_bytes = out->row_bytes();
  // An interlaced file needs seven passes, each filling in more pixels of the same rows, so the
  // buffer must persist across them; other files need one.
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, out->pixels.data() + y * row_bytes, nullptr);
    }
  }
  // Reads on to the end of the file, so a file cut off after its last row still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct PngSinkTarget {
  ByteSink* sink;
  int error_number;
};

void write_to_sink(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<PngSinkTarget*>(png_get_io_ptr(png));
  if (!target->sink->write(data, length)) {
    target->error_number = target->sink->error_number();
    png_error(png, "the picture could not be written");
  }
}

// Given because libpng, if passed no flush function, would use its own, which treats the io
// pointer as a FILE.
void flush_nothing(png_structp) {}

// pHYs counts pixels per metre; 0 (no chunk) for a resolution that is not a positive number.
png_uint_32 pixels_per_metre(double dpi) {
  if (!(dpi > 0)) return 0;
  // 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811. The cap comes before the cast, as
  // converting a double beyond the type's range is undefined. A tiny value such as 0.01 rounds to
  // 0 and leaves the chunk out.
  return static_cast<png_uint_32>(std::min(std::round(dpi / 0.0254), double{PNG_UINT_31_MAX}));
}

bool encode_png_raw(const DecodedPicture* picture, PngCompression compression,
                    png_uint_32 pixels_per_metre, PngSinkTarget* target, PngFailure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error,
                                            on_png_warning);
  if (png == nullptr) {
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(failure->message, sizeof failure->message, "out of memory");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, target, write_to_sink, flush_nothing);
  int color_type = PNG_COLOR_TYPE_RGBA;
  switch (picture->layout) {
    case PixelLayout::Grey: color_type = PNG_COLOR_TYPE_GRAY; break;
    case PixelLayout::GreyAlpha: color_type = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case PixelLayout::Rgb: color_type = PNG_COLOR_TYPE_RGB; break;
    case PixelLayout::Rgba: color_type = PNG_COLOR_TYPE_RGBA; break;
  }
  const int bit_depth = picture->depth == PixelDepth::U16 ? 16 : 8;
  png_set_IHDR(png, info, picture->width, picture->height, bit_depth, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (pixels_per_metre > 0) {
    png_set_pHYs(png, info, pixels_per_metre, pixels_per_metre, PNG_RESOLUTION_METER);
  }
  if (compression == PngCompression::Fast) {
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  }
  png_write_info(png, info);
  // Comes after png_write_info, because png_set_swap takes effect only once libpng knows the depth
  // is 16.
  if (bit_depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
  const std::size_t row_bytes = picture->row_bytes();
  for (std::uint32_t y = 0; y < picture->height; ++y) {
    png_write_row(png, picture->pixels.data() + y * row_bytes);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Owns everything decode_png_raw fills, so destructors run normally even after a jump inside it;
// orientation stays 1 when the file has no eXIf chunk.
CodecResult<CodecPicture> decode_png(std::span<const std::uint8_t> bytes) {
  PngMemorySource source{bytes.data(), bytes.size(), 0};
  PngFailure failure;
  CodecPicture result;
  unsigned orientation = 1;
  if (!decode_png_raw(&source, &failure, &result.picture, &orientation)) {
    return app_core::unexpected(std::string(failure.message));
  }
  result.orientation = orientation_from_value(orientation);
  return result;
}

std::optional<std::string> encode_png(const DecodedPicture& picture, PngCompression compression,
                                      ByteSink& sink, double dpi) {
  if (picture.depth == PixelDepth::F32) {
    return std::string("PNG cannot hold pictures with floating-point samples");
  }
  if (picture.width == 0 || picture.height == 0 || picture.width > 0x7fffffffu ||
      picture.height > 0x7fffffffu) {
    return std::string("a PNG picture must be between 1 and 2147483647 pixels on each side");
  }
  PngSinkTarget target{&sink, 0};
  PngFailure failure;
  if (!encode_png_raw(&picture, compression, pixels_per_metre(dpi), &target, &failure)) {
    // A sink's system error says more than the general text write_to_sink raises, so it wins.
    if (target.error_number != 0) return system_message(target.error_number);
    return std::string(failure.message);
  }
  return std::nullopt;
}

}  // namespace pdf_engine
