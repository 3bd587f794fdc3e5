// TIFF through libtiff: the first directory. Plain grey and RGB strips keep their 8, 16 or
// 32-bit float samples; every other kind goes through libtiff's RGBA reader. Errors are
// collected per handle, so no global handler is touched.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

namespace {

// The stream state behind libtiff's client handle. The bytes are borrowed, so they must outlive
// the open TIFF, and offset may lie past size after a seek.
struct TiffMemory {
  const std::uint8_t* data;
  toff_t size;
  toff_t offset;
};

tmsize_t read_memory(thandle_t handle, void* out, tmsize_t length) {
  auto* memory = static_cast<TiffMemory*>(handle);
  // The subtraction below is unsigned, so an offset at or past the end has to leave here as a read
  // of nothing. Otherwise the count is cut to what remains: asking for 100 bytes at offset 60 of
  // an 80-byte file yields 20.
  if (length <= 0 || memory->offset >= memory->size) return 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(length), memory->size - memory->offset);
  std::memcpy(out, memory->data + memory->offset, count);
  memory->offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return 0; }

// Offsets are unsigned, so a negative step arrives as a huge number and the wrapping addition
// still lands correctly: -20 from base 100 gives 80. A target past the end is accepted, and the
// next read there returns 0.
toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
  auto* memory = static_cast<TiffMemory*>(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = memory->offset;
  if (whence == SEEK_END) base = memory->size;
  const toff_t target = base + offset;
  // A sum below the base is normal for a negative step; for a non-negative one it means the
  // addition overflowed, which is reported as a failed seek without moving the offset.
  if (target < base && static_cast<std::int64_t>(offset) >= 0) return static_cast<toff_t>(-1);
  memory->offset = target;
  return target;
}

int close_nothing(thandle_t) { return 0; }
toff_t memory_size(thandle_t handle) { return static_cast<TiffMemory*>(handle)->size; }
// Returning 0 tells libtiff that no mapping is available, so it fetches data through read_memory
// and seek_memory.
int map_nothing(thandle_t, void**, toff_t*) { return 0; }
void unmap_nothing(thandle_t, void*, toff_t) {}

// Holds the first error of one decode, since later ones are often just consequences of it.
struct TiffMessages {
  std::string first_error;
};

// Formats the message into a fixed buffer, where longer texts are cut to 511 characters. The
// non-zero return marks the error as handled, which keeps libtiff from passing it on to the global
// handler.
int on_tiff_error(TIFF*, void* user_data, const char*, const char* format, va_list arguments) {
  auto* messages = static_cast<TiffMessages*>(user_data);
  if (messages->first_error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    messages->first_error = text;
  }
  return 1;
}

int on_tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The fallback serves failures for which libtiff reported no message.
std::string reason(const TiffMessages& messages, const char* fallback) {
  return messages.first_error.empty() ? std::string(fallback) : messages.first_error;
}

// The tags that decide how the samples are read. extra_kinds points into storage owned by the open
// TIFF, so a shape must not be used after the handle is closed.
struct TiffShape {
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 1;
  std::uint16_t extra_count = 0;
  const std::uint16_t* extra_kinds = nullptr;
};

// The layout and depth that plain strips read into, when the picture is that simple.
bool direct_layout(TIFF* tiff, const TiffShape& shape, PixelLayout* layout, PixelDepth* depth) {
  // Scanline reading works on strips only, and separate planes would need one pass per channel
  // instead of one interleaved row.
  if (TIFFIsTiled(tiff) || shape.planar != PLANARCONFIG_CONTIG) return false;
  if (shape.extra_count > 1) return false;
  // Only an extra sample declared as unassociated alpha is read as it stands; premultiplied alpha
  // or an unspecified extra channel takes the RGBA route.
  if (shape.extra_count == 1 && shape.extra_kinds[0] != EXTRASAMPLE_UNASSALPHA) return false;
  if (shape.format == SAMPLEFORMAT_UINT && shape.bits == 8) {
    *depth = PixelDepth::U8;
  } else if (shape.format == SAMPLEFORMAT_UINT && shape.bits == 16) {
    *depth = PixelDepth::U16;
  } else if (shape.format == SAMPLEFORMAT_IEEEFP && shape.bits == 32 &&
             shape.photometric == PHOTOMETRIC_RGB) {
    *depth = PixelDepth::F32;
  } else {
    return false;
  }
  // Used as 0 or 1 in the sums below, so RGB must have exactly 3 samples, or 4 with alpha, and
  // grey 1 or 2.
  const bool alpha = shape.extra_count == 1;
  if (shape.photometric == PHOTOMETRIC_MINISBLACK && shape.samples == 1 + alpha) {
    *layout = alpha ? PixelLayout::GreyAlpha : PixelLayout::Grey;
    return true;
  }
  if (shape.photometric == PHOTOMETRIC_RGB && shape.samples == 3 + alpha) {
    *layout = alpha ? PixelLayout::Rgba : PixelLayout::Rgb;
    return true;
  }
  // Palette, inverted grey, CMYK and other colour kinds end here and need libtiff's conversion.
  return false;
}

CodecResult<DecodedPicture> read_direct(TIFF* tiff, const TiffShape& shape, PixelLayout layout,
                                        PixelDepth depth, const TiffMessages& messages) {
  DecodedPicture picture = make_picture(shape.width, shape.height, layout, depth);
  // TIFFReadScanline writes a full libtiff row whatever the destination holds, so both row sizes
  // must agree or it would write past the row. For 100 RGB pixels of 16 bits both are 600 bytes.
  if (static_cast<std::size_t>(TIFFScanlineSize64(tiff)) != picture.row_bytes()) {
    return app_core::unexpected(std::string("the TIFF rows have an unexpected size"));
  }
  // Rows are requested from the top down, the order in which compressed strips can be decoded
  // without starting over.
  for (std::uint32_t y = 0; y < shape.height; ++y) {
    if (TIFFReadScanline(tiff, picture.pixels.data() + y * picture.row_bytes(), y, 0) < 0) {
      return app_core::unexpected(reason(messages, "the TIFF data is damaged"));
    }
  }
  return picture;
}

// Lets libtiff convert the picture to packed 8-bit RGBA, then unpacks it into bytes. Deeper
// samples lose their extra precision on this route.
CodecResult<DecodedPicture> read_through_rgba(TIFF* tiff, const TiffShape& shape,
                                              const TiffMessages& messages) {
  // libtiff writes its explanation here and expects room for 1024 characters.
  char problem[1024] = "";
  if (!TIFFRGBAImageOK(tiff, problem)) return app_core::unexpected(std::string(problem));
  TIFFRGBAImage image;
  if (!TIFFRGBAImageBegin(&image, tiff, 0, problem)) {
    return app_core::unexpected(std::string(problem));
  }
  // Rows come out in stored order; the orientation is applied afterwards like every format's.
  image.orientation = ORIENTATION_TOPLEFT;
  // Equal stored and requested orientations mean that nothing is flipped. The request would
  // otherwise stay at libtiff's bottom-left default, and the rows would come out upside down.
  image.req_orientation = ORIENTATION_TOPLEFT;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(shape.width) * shape.height);
  const int ok = TIFFRGBAImageGet(&image, raster.data(), shape.width, shape.height);
  // Released before the result is checked, so that a failed read frees the image state too.
  TIFFRGBAImageEnd(&image);
  if (!ok) return app_core::unexpected(reason(messages, "the TIFF data is damaged"));
  DecodedPicture picture = make_picture(shape.width, shape.height, PixelLayout::Rgba, PixelDepth::U8);
  std::uint8_t* out = picture.pixels.data();
  // Each raster value packs four channels into one integer; the macros take them out by shifting,
  // so the byte order of the machine does not matter.
  for (const std::uint32_t value : raster) {
    *out++ = static_cast<std::uint8_t>(TIFFGetR(value));
    *out++ = static_cast<std::uint8_t>(TIFFGetG(value));
    *out++ = static_cast<std::uint8_t>(TIFFGetB(value));
    *out++ = static_cast<std::uint8_t>(TIFFGetA(value));
  }
  return picture;
}

}  // namespace

CodecResult<CodecPicture> decode_tiff(std::span<const std::uint8_t> bytes) {
  // memory and messages are declared before the TIFF handle and so destroyed after it, because
  // libtiff may still call back into both while closing.
  TiffMemory memory{bytes.data(), static_cast<toff_t>(bytes.size()), 0};
  TiffMessages messages;
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return app_core::unexpected(std::string("out of memory"));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), on_tiff_error, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), on_tiff_warning, nullptr);
  // Caps each single allocation inside libtiff, so that damaged tags cannot make it request an
  // enormous buffer.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(PICTURE_DECODE_ALLOWANCE));
  std::unique_ptr<TIFF, TiffCloser> tiff(
      TIFFClientOpenExt("picture", "rm", &memory, read_memory, write_nothing, seek_memory,
                        close_nothing, memory_size, map_nothing, unmap_nothing, options.get()));
  if (!tiff) return app_core::unexpected(reason(messages, "the TIFF header is damaged"));

  TiffShape shape;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &shape.width) ||
      !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &shape.height)) {
    return app_core::unexpected(std::string("the TIFF file has no picture size"));
  }
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &shape.samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &shape.bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &shape.format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &shape.planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &shape.extra_count, &shape.extra_kinds);
  // Without a photometric tag the sample count decides: three or more are taken as RGB, fewer as
  // grey with black at zero.
  if (!TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &shape.photometric)) {
    shape.photometric = shape.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  }
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);

  // Both stay unset unless direct_layout returns true, so they may be read only when direct holds.
  PixelLayout layout;
  PixelDepth depth;
  const bool direct = direct_layout(tiff.get(), shape, &layout, &depth);
  // The size of one decoded pixel: 16 bytes for float RGBA, 1 for 8-bit grey, and 4 for whatever
  // goes through the RGBA reader. The allowance is checked with it before either reader allocates
  // the picture.
  const std::uint64_t pixel_bytes = direct ? layout_channels(layout) * depth_bytes(depth) : 4;
  if (auto problem = decode_allowance_problem(shape.width, shape.height, pixel_bytes)) {
    return app_core::unexpected(std::move(*problem));
  }
  auto picture = direct ? read_direct(tiff.get(), shape, layout, depth, messages)
                        : read_through_rgba(tiff.get(), shape, messages);
  if (!picture) return app_core::unexpected(std::move(picture.error()));
  // The pixels are still in stored order here; the orientation travels beside them for the caller
  // to apply.
  return CodecPicture{std::move(*picture), orientation_from_value(orientation)};
}

}  // namespace pdf_engine
