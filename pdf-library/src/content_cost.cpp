#include "content_cost.hpp"

#include <cstdint>
#include <limits>

namespace folvane_pdf {
namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

std::uint32_t big_endian(std::span<const unsigned char> data, size_t at) {
  return (std::uint32_t{data[at]} << 24) | (std::uint32_t{data[at + 1]} << 16) | (std::uint32_t{data[at + 2]} << 8) |
         data[at + 3];
}

// Segments that start with a width and a height: page information and every kind of region.
bool declares_size(unsigned type) {
  switch (type) {
    case 4: case 6: case 7:     // text regions
    case 20: case 22: case 23:  // halftone regions
    case 36: case 38: case 39:  // generic regions
    case 40: case 42: case 43:  // refinement regions
    case 48:                    // page information
      return true;
    default:
      return false;
  }
}

bool is_jbig2(fz_context* ctx, pdf_obj* filter) {
  return pdf_name_eq(ctx, filter, PDF_NAME(JBIG2Decode));
}

// Whether one content stream's filters hold a JBIG2 picture of more than `allowance` pixels.
bool stream_costs_too_much(fz_context* ctx, pdf_obj* stream, std::uint64_t* allowance) {
  pdf_obj* filter = pdf_dict_get(ctx, stream, PDF_NAME(Filter));
  bool first = is_jbig2(ctx, filter);
  bool later = false;
  for (int i = 0; i < pdf_array_len(ctx, filter); ++i) {
    if (!is_jbig2(ctx, pdf_array_get(ctx, filter, i))) continue;
    if (i == 0) first = true;
    else later = true;
  }
  if (!first && !later) return false;
  // Behind another filter the picture's header cannot be seen without decoding: no content
  // stream holds a picture, so it is not read.
  if (later) return true;
  fz_buffer* raw = pdf_load_raw_stream(ctx, stream);
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, raw, &data);
  const std::uint64_t pixels = jbig2_declared_pixels(std::span<const unsigned char>(data, size));
  fz_drop_buffer(ctx, raw);
  if (pixels > *allowance) return true;
  *allowance -= pixels;
  return false;
}

}  // namespace

std::uint64_t jbig2_declared_pixels(std::span<const unsigned char> data) {
  std::uint64_t total = 0;
  size_t at = 0;
  while (at + 6 <= data.size()) {
    const std::uint32_t number = big_endian(data, at);
    const unsigned flags = data[at + 4];
    at += 5;
    // Referred-to segments: a count in the top three bits, or a long form of four bytes
    // followed by a bit per segment.
    std::uint64_t referred = data[at] >> 5;
    if (referred == 7) {
      if (at + 4 > data.size()) break;
      referred = big_endian(data, at) & 0x1fffffffu;
      at += 4 + (referred + 8) / 8;
    } else {
      at += 1;
    }
    const unsigned number_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    at += referred * number_size + ((flags & 0x40) != 0 ? 4 : 1);
    if (at + 4 > data.size()) break;
    const std::uint32_t length = big_endian(data, at);
    at += 4;
    const unsigned type = flags & 0x3f;
    if (declares_size(type)) {
      if (at + 8 > data.size()) break;
      const std::uint32_t width = big_endian(data, at), height = big_endian(data, at + 4);
      if (height == 0xffffffffu) return kUnknown;
      const std::uint64_t pixels = std::uint64_t{width} * height;
      if (pixels > kUnknown - total) return kUnknown;
      total += pixels;
    }
    if (type == 51 || length == 0xffffffffu) break;  // the end of the file, or a region of unknown length
    at += length;
  }
  return total;
}

bool content_costs_too_much(fz_context* ctx, pdf_obj* page) {
  pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
  std::uint64_t allowance = kMostContentPicturePixels;
  if (pdf_is_array(ctx, contents)) {
    for (int i = 0; i < pdf_array_len(ctx, contents); ++i) {
      pdf_obj* stream = pdf_array_get(ctx, contents, i);
      if (pdf_is_stream(ctx, stream) && stream_costs_too_much(ctx, stream, &allowance)) return true;
    }
    return false;
  }
  return pdf_is_stream(ctx, contents) && stream_costs_too_much(ctx, contents, &allowance);
}

}  // namespace folvane_pdf
