// WebP through libwebp: still pictures directly, animations by their first frame.

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>

#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

namespace {

std::string status_reason(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "the WebP data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "the WebP file uses a feature that is not supported";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "the WebP file ends too early";
    default: return "the WebP data could not be decoded";
  }
}

struct DemuxDeleter {
  void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// Reads the orientation from the first EXIF chunk. A file that cannot be demuxed or has no such
// chunk counts as upright, so trouble with metadata does not fail the decode.
Orientation webp_orientation(const WebPData& data) {
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return Orientation::Identity;
  WebPChunkIterator chunk;
  Orientation orientation = Orientation::Identity;
  if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
    // The chunk must be parsed before its iterator is released, and the release is due only after
    // a successful lookup.
    orientation = orientation_from_exif({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return orientation;
}

// The animation decoder draws frames onto the full canvas, so the result has the canvas size even
// when the first frame covers only part of it. The orientation is left for decode_webp to fill in.
CodecResult<CodecPicture> decode_first_frame(const WebPData& data) {
  WebPAnimDecoderOptions options;
  // The initialiser fails when the header's ABI version does not fit the linked library.
  if (!WebPAnimDecoderOptionsInit(&options)) return app_core::unexpected(std::string("libwebp version mismatch"));
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return app_core::unexpected(std::string("the WebP animation is damaged"));
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) {
    return app_core::unexpected(std::string("the WebP animation is damaged"));
  }
  if (auto problem = decode_allowance_problem(info.canvas_width, info.canvas_height, 4)) {
    return app_core::unexpected(std::move(*problem));
  }
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp) || frame == nullptr) {
    return app_core::unexpected(std::string("the WebP animation's first frame is damaged"));
  }
  CodecPicture result;
  result.picture = make_picture(info.canvas_width, info.canvas_height, PixelLayout::Rgba, PixelDepth::U8);
  // The frame buffer belongs to the decoder and goes away with it on return, so the pixels are
  // copied out. The canvas is tightly packed at 4 bytes per pixel, which lets one copy cover all
  // rows.
  std::copy(frame, frame + result.picture.pixels.size(), result.picture.pixels.begin());
  return result;
}

}  // namespace

CodecResult<CodecPicture> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  // This parses only the headers, so the size, alpha and animation flags are known before pixels
  // are decoded.
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) return app_core::unexpected(status_reason(status));
  const WebPData data{bytes.data(), bytes.size()};
  const Orientation orientation = webp_orientation(data);
  // libwebp's plain decoding calls do not handle animated files, so these branch off before the
  // still picture's buffer is made.
  if (features.has_animation) {
    auto result = decode_first_frame(data);
    // The orientation is set only on success; an error result has no picture to attach it to.
    if (result) result->orientation = orientation;
    return result;
  }
  const bool alpha = features.has_alpha != 0;
  // Opaque pictures are kept as RGB, so a 1000 by 1000 picture is counted as 3,000,000 bytes, or
  // 4,000,000 with alpha.
  if (auto problem = decode_allowance_problem(features.width, features.height, alpha ? 4 : 3)) {
    return app_core::unexpected(std::move(*problem));
  }
  CodecPicture result;
  result.orientation = orientation;
  result.picture = make_picture(static_cast<std::uint32_t>(features.width),
                                static_cast<std::uint32_t>(features.height),
                                alpha ? PixelLayout::Rgba : PixelLayout::Rgb, PixelDepth::U8);
  const int stride = static_cast<int>(result.picture.row_bytes());
  // Decodes straight into the picture's own buffer without a second copy. libwebp checks the given
  // size and stride and returns null if the rows would not fit or the data is broken.
  std::uint8_t* decoded =
      alpha ? WebPDecodeRGBAInto(bytes.data(), bytes.size(), result.picture.pixels.data(),
                                 result.picture.pixels.size(), stride)
            : WebPDecodeRGBInto(bytes.data(), bytes.size(), result.picture.pixels.data(),
                                result.picture.pixels.size(), stride);
  if (decoded == nullptr) return app_core::unexpected(std::string("the WebP data is damaged"));
  return result;
}

}  // namespace pdf_engine
