#pragma once
// The decoders and encoders behind the picture reading and writing. Each decoder takes a
// whole file in memory and answers the picture with its stored orientation, or the codec's
// reason in plain words. None keeps global state: any thread may call any of them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pictures/decoded_picture.hpp"
#include "pictures/picture_orientation.hpp"
#include "records/expected.hpp"

namespace pdf_engine {

// The most memory one decoding may take for its pixels.
inline constexpr std::uint64_t PICTURE_DECODE_ALLOWANCE = 512ull * 1024 * 1024;

struct CodecPicture {
  DecodedPicture picture;
  Orientation orientation = Orientation::Identity;
};

template <class T>
using CodecResult = app_core::Expected<T, std::string>;

// The reason to refuse a picture of this size before its pixels are decoded, if any.
std::optional<std::string> decode_allowance_problem(std::uint64_t width, std::uint64_t height,
                                                    std::uint64_t bytes_per_pixel);

// A JPEG's size and stored orientation, from its header alone.
struct JpegHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Orientation orientation = Orientation::Identity;
};
CodecResult<JpegHeader> read_jpeg_header(std::span<const std::uint8_t> bytes);

CodecResult<CodecPicture> decode_png(std::span<const std::uint8_t> bytes);
CodecResult<CodecPicture> decode_jpeg(std::span<const std::uint8_t> bytes);
CodecResult<CodecPicture> decode_gif(std::span<const std::uint8_t> bytes);
CodecResult<CodecPicture> decode_webp(std::span<const std::uint8_t> bytes);
CodecResult<CodecPicture> decode_tiff(std::span<const std::uint8_t> bytes);
CodecResult<CodecPicture> decode_bmp(std::span<const std::uint8_t> bytes);

// The system's text for an error number (thread-safe).
std::string system_message(int error_number);

// Where encoded bytes go. write() answers false and sets the error number on failure.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(const std::uint8_t* data, std::size_t size) = 0;
  virtual int error_number() const { return 0; }
};

enum class PngCompression : std::uint8_t { Default, Fast };

// PNG of the picture in its own layout and depth (float pixels are refused). A `dpi` above 0 is
// recorded in the file (pHYs, pixels per metre); 0 records no resolution.
std::optional<std::string> encode_png(const DecodedPicture& picture, PngCompression compression,
                                      ByteSink& sink, double dpi = 0);
// Baseline JFIF of an 8-bit RGB or grey picture at quality 1..100. A `dpi` above 0 is recorded
// as dots per inch; 0 leaves the header's plain 1:1 aspect.
std::optional<std::string> encode_jpeg(const DecodedPicture& picture, int quality, ByteSink& sink,
                                       double dpi = 0);

}  // namespace pdf_engine
