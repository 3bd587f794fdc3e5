/*
 * Builds small known pictures and encodes them as PNG, JPEG, WebP, TIFF, GIF and BMP for tests to
 * read back. The pictures are painted pixel by pixel through put_pixel from 8-bit RGBA colours.
 * PNG and JPEG go through the project's own encoders into a VectorSink, while the other formats
 * call their libraries directly. A failed step throws through require, so a test stops at the
 * broken fixture and not at a later comparison.
 */
#include "pictures/test_pictures.hpp"

#include <gif_lib.h>
#include <stdlib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "pictures/picture_codecs.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace pdf_engine::testing {

namespace {

// Grey layouts take the red value as their grey, and a layout without alpha ignores colour[3].
void put_pixel(DecodedPicture& picture, std::uint32_t x, std::uint32_t y, Rgba colour) {
  const std::size_t channels = picture.channels();
  for (std::size_t c = 0; c < channels; ++c) {
    std::uint8_t value;
    switch (picture.layout) {
      case PixelLayout::Grey: value = colour[0]; break;
      case PixelLayout::GreyAlpha: value = c == 0 ? colour[0] : colour[3]; break;
      default: value = colour[c]; break;
    }
    const std::size_t index = (std::size_t{y} * picture.width + x) * channels + c;
    if (picture.depth == PixelDepth::U16) {
      // 257 stretches 8 bits over 16: 255 becomes 65535 and 128 becomes 32896.
      const std::uint16_t wide = static_cast<std::uint16_t>(value * 257);
      std::memcpy(picture.pixels.data() + index * 2, &wide, 2);
    } else if (picture.depth == PixelDepth::F32) {
      const float real = value / 255.0f;
      std::memcpy(picture.pixels.data() + index * 4, &real, 4);
    } else {
      picture.pixels[index] = value;
    }
  }
}

class VectorSink final : public ByteSink {
 public:
  std::vector<std::uint8_t> bytes;
  bool write(const std::uint8_t* data, std::size_t size) override {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  }
};

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

DecodedPicture solid_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout,
                             Rgba colour) {
  DecodedPicture picture = make_picture(width, height, layout, PixelDepth::U8);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) put_pixel(picture, x, y, colour);
  }
  return picture;
}

DecodedPicture quadrant_picture(std::uint32_t width, std::uint32_t height, PixelLayout layout) {
  DecodedPicture picture = make_picture(width, height, layout, PixelDepth::U8);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // Halves round down, so with width 5 columns 0 and 1 are left and 2 to 4 are right; a 1 by 1
      // picture is all white.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      put_pixel(picture, x, y, bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed));
    }
  }
  return picture;
}

// Converts the whole picture on every call, which suits small test pictures; x and y must lie
// inside it, as there is no check.
Rgba pixel_at(const DecodedPicture& picture, std::uint32_t x, std::uint32_t y) {
  const DecodedPicture rgba = to_rgba8(picture);
  const std::uint8_t* p = rgba.pixels.data() + (std::size_t{y} * rgba.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::vector<std::uint8_t> png_bytes(const DecodedPicture& picture) {
  VectorSink sink;
  require(!encode_png(picture, PngCompression::Default, sink), "PNG encoding failed");
  return sink.bytes;
}

// Orientation 0 returns the encoder's output as it is; otherwise an Exif segment is spliced in
// right after the two SOI bytes, where readers look for it.
std::vector<std::uint8_t> jpeg_bytes(const DecodedPicture& picture, unsigned exif_orientation) {
  VectorSink sink;
  require(!encode_jpeg(to_rgb8(picture), 95, sink), "JPEG encoding failed");
  if (exif_orientation == 0) return sink.bytes;
  // APP1 "Exif" with a big-endian TIFF block holding one IFD entry: the orientation.
  const std::uint8_t orientation = static_cast<std::uint8_t>(exif_orientation);
  // Offsets in the TIFF block count from the first M, so the IFD at 8 follows the 8-byte header
  // directly. The SHORT value sits in the first two bytes of its four-byte field.
  const std::vector<std::uint8_t> payload = {
      'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,  // header, IFD at 8
      0, 1,                                                   // one entry
      0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,     // orientation, SHORT, 1
      0, 0, 0, 0};                                            // no next IFD
  // The segment length counts its own two bytes but not the marker: 32 + 2 = 34, written as 0x00
  // 0x22.
  const std::size_t length = payload.size() + 2;
  std::vector<std::uint8_t> bytes(sink.bytes.begin(), sink.bytes.begin() + 2);  // SOI
  bytes.insert(bytes.end(), {0xff, 0xe1, static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(length & 0xff)});
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes.insert(bytes.end(), sink.bytes.begin() + 2, sink.bytes.end());
  return bytes;
}

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  require(static_cast<bool>(out), "writing a test file failed");
}

void write_png_file(const std::filesystem::path& path, const DecodedPicture& picture) {
  write_bytes(path, png_bytes(picture));
}

void write_jpeg_file(const std::filesystem::path& path, const DecodedPicture& picture,
                     unsigned exif_orientation) {
  write_bytes(path, jpeg_bytes(picture, exif_orientation));
}

// Expects 8-bit RGB or RGBA; any layout but Rgba is read as three bytes per pixel. libwebp
// allocates the output, so it goes back through WebPFree.
void write_webp_file(const std::filesystem::path& path, const DecodedPicture& picture) {
  std::uint8_t* output = nullptr;
  const int stride = static_cast<int>(picture.row_bytes());
  const std::size_t size =
      picture.layout == PixelLayout::Rgba
          ? WebPEncodeLosslessRGBA(picture.pixels.data(), picture.width, picture.height, stride, &output)
          : WebPEncodeLosslessRGB(picture.pixels.data(), picture.width, picture.height, stride, &output);
  require(size > 0, "WebP encoding failed");
  write_bytes(path, std::vector<std::uint8_t>(output, output + size));
  WebPFree(output);
}

// The tags are set before the first scanline because libtiff fixes the layout of the file from
// them when writing starts.
void write_tiff_file(const std::filesystem::path& path, const DecodedPicture& picture,
                     unsigned orientation, bool white_is_zero) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  require(tiff != nullptr, "TIFFOpen failed");
  const auto channels = static_cast<std::uint16_t>(picture.channels());
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, picture.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, picture.height);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(picture.bytes_per_sample() * 8));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT,
               picture.depth == PixelDepth::F32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(orientation));
  const bool grey = channels <= 2;
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
               grey ? (white_is_zero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK) : PHOTOMETRIC_RGB);
  if (picture.has_alpha()) {
    const std::uint16_t kinds[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
  }
  std::vector<std::uint8_t> row(picture.row_bytes());
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Works on a copy, as the row may be inverted below and the picture is const.
    std::memcpy(row.data(), picture.pixels.data() + y * row.size(), row.size());
    if (white_is_zero) {
      // With white as zero the scale runs backwards, so black 0 is stored as 255.
      for (auto& value : row) value = static_cast<std::uint8_t>(255 - value);
    }
    require(TIFFWriteScanline(tiff, row.data(), y, 0) >= 0, "TIFFWriteScanline failed");
  }
  TIFFClose(tiff);
}

// Gives each distinct colour the next free palette index and keeps 255 for transparency. Only
// alpha 0 counts as transparent; any other alpha is written as opaque.
void write_gif_file(const std::filesystem::path& path, const DecodedPicture& source) {
  const DecodedPicture picture = to_rgba8(source);
  std::map<std::uint32_t, int> palette;
  std::vector<GifColorType> colours(256, GifColorType{0, 0, 0});
  std::vector<GifPixelType> indices(std::size_t{picture.width} * picture.height);
  const int transparent = 255;
  bool has_transparency = false;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t* p = picture.pixels.data() + i * 4;
    if (p[3] == 0) {
      indices[i] = transparent;
      has_transparency = true;
      continue;
    }
    const std::uint32_t key = p[0] << 16 | p[1] << 8 | p[2];
    // size() is taken before the insertion, so the first colour gets 0; a colour seen before
    // returns its old entry and adds nothing.
    auto [entry, added] = palette.emplace(key, static_cast<int>(palette.size()));
    // Indices 0 to 254 are free, so 255 colours fit and the 256th fails.
    require(entry->second < 255, "too many colours for the test GIF");
    if (added) colours[entry->second] = GifColorType{p[0], p[1], p[2]};
    indices[i] = static_cast<GifPixelType>(entry->second);
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  require(gif != nullptr, "EGifOpenFileName failed");
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  // The transparency extension belongs to GIF89a, hence the newer version.
  EGifSetGifVersion(gif, true);
  require(EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK, "screen");
  if (has_transparency) {
    // The first byte switches transparency on, the next two are a delay of 0 and the last names
    // the transparent index. The block must come before the image it applies to.
    const GifByteType control[4] = {1, 0, 0, transparent};
    require(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK, "extension");
  }
  require(EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK, "image");
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    require(EGifPutLine(gif, indices.data() + std::size_t{y} * picture.width, picture.width) == GIF_OK,
            "line");
  }
  EGifCloseFile(gif, &error);
  // giflib made its own copy for the screen, so this one is still ours to free.
  GifFreeMapObject(map);
}

// The samples are passed as bytes, so the picture must be 8-bit.
void write_bmp_file(const std::filesystem::path& path, const DecodedPicture& picture) {
  require(stbi_write_bmp(path.c_str(), picture.width, picture.height,
                         static_cast<int>(picture.channels()), picture.pixels.data()) != 0,
          "BMP writing failed");
}

}  // namespace pdf_engine::testing
