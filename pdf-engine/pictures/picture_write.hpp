#pragma once
// Writing pictures: PNG into memory or a file, JPEG over white into a file.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "engine/engine_error.hpp"
#include "pictures/decoded_picture.hpp"
#include "pictures/picture_codecs.hpp"

namespace pdf_engine {

// The picture drawn over opaque white, as 8-bit RGB. Opaque pictures come out unchanged.
DecodedPicture flatten_onto_white(const DecodedPicture& picture);

// The picture encoded as a whole PNG file, keeping its channels and bit depth; fails with the codec's
// reason (float pictures cannot be PNG).
CodecResult<std::vector<std::uint8_t>> encode_png_bytes(const DecodedPicture& picture,
                                                        PngCompression compression);

// How write_jpeg creates its file.
enum class FileCreation : std::uint8_t {
  Replace,      // create or replace the named file
  PrivateTemp,  // a new file of ours alone (0600); an existing link or foreign file is refused
};

// A baseline JPEG of the picture flattened onto white; quality 0 counts as 1, above 100 as 100.
// A `dpi` above 0 is recorded in the file.
// "Could not write {}" over the system error when the file cannot be created;
// "Could not write {}: {}" when encoding or writing fails (the unfinished file is removed).
EngineResult<void> write_jpeg(const DecodedPicture& picture, std::uint8_t quality,
                              const std::filesystem::path& path,
                              FileCreation creation = FileCreation::Replace, double dpi = 0);

// "png": the picture in its own layout and depth; "jpg": JPEG at quality 75 over white; a `dpi`
// above 0 is recorded in either. Any other extension fails with "{} is not a picture format
// this app writes".
EngineResult<void> write_picture(const DecodedPicture& picture, std::string_view extension,
                                 const std::filesystem::path& path, double dpi = 0);

}  // namespace pdf_engine
