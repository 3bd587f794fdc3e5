#pragma once
// For the tests that judge font programs: the folders of the fonts scripts/setup.sh installs
// (Debian's fonts-urw-base35, fonts-liberation2, fonts-dejavu-core and fonts-crosextra-carlito)
// and a whole file's bytes.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pdf_engine::testing {

inline const std::filesystem::path kUrwType1 = "/usr/share/fonts/type1/urw-base35";
inline const std::filesystem::path kUrwOpenType = "/usr/share/fonts/opentype/urw-base35";
inline const std::filesystem::path kLiberation = "/usr/share/fonts/truetype/liberation2";
inline const std::filesystem::path kDejaVu = "/usr/share/fonts/truetype/dejavu";
inline const std::filesystem::path kCrosextra = "/usr/share/fonts/truetype/crosextra";

// Empty when the file cannot be read.
inline std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pdf_engine::testing
