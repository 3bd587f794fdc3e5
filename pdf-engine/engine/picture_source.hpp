#pragma once
// The picture of pdf_add_picture: a picture file, or the bytes the interface sent as text.

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace pdf_engine {

struct PictureFile {
  std::filesystem::path path;
};
struct PictureData {
  std::vector<std::uint8_t> bytes;
};
using PictureSource = std::variant<PictureFile, PictureData>;

}  // namespace pdf_engine
