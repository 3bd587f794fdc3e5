#pragma once
// Reading picture files (PNG, JPEG, GIF, WebP, TIFF, BMP) into decoded pictures, upright.
//
// Safe on any thread at once: the engine thread and the preview pool share this code, and no
// codec here keeps global state. A picture whose header promises more than 512 MiB of pixels
// is refused before anything is decoded.
//
// Scaling lives in pictures/picture_scale.hpp (Lanczos-3 for pages, a triangle filter for
// previews); PNG and JPEG output in pictures/picture_write.hpp.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "engine/engine_error.hpp"
#include "pictures/decoded_picture.hpp"
#include "pictures/picture_codecs.hpp"
#include "pictures/picture_format.hpp"

namespace pdf_engine {

struct ReadPicture {
  DecodedPicture picture;
  // True when the stored orientation turned or mirrored the picture.
  bool oriented = false;
};

// Opens the file, tells the format from its first bytes (else from the extension), decodes it
// and turns it upright by its recorded orientation.
// Failures: "Could not read {}" over the system error when the file cannot be opened or read;
// "Could not read the picture {}: {}" with the codec's reason when it cannot be decoded.
EngineResult<ReadPicture> read_picture_file(const std::filesystem::path& path);

// The size of a JPEG file that is upright as stored (no orientation to apply), read from its
// header without decoding it; nothing when the file is not such a JPEG by its content or its
// header cannot be read (read_picture_file then reads it whole and says why).
std::optional<JpegHeader> read_upright_jpeg_header(const std::filesystem::path& path);

// Decodes bytes of a known format, with the orientation the picture records (not applied).
CodecResult<CodecPicture> decode_picture_bytes(std::span<const std::uint8_t> bytes,
                                               PictureFormat format);

}  // namespace pdf_engine
