#pragma once
// Small helpers for the asset tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace desktop::testing {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace desktop::testing
