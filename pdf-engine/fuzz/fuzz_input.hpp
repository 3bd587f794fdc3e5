#pragma once
// What the whole-document fuzzers share: the PDF library bound and a work folder made once per
// process, and each input written there as a file, as the engine reads documents.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "fuzz/document_round.hpp"

namespace pdf_engine {

// Binds the library (the process ends when it cannot) and makes "/tmp/NAME-PID", removed when
// the process ends normally (findings are written elsewhere).
inline std::filesystem::path start_fuzzing(const std::string& name) {
  if (!bind_round_library(FOLVANE_PDFIUM_PATH)) std::exit(1);
  static std::filesystem::path folder;
  folder = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  return folder;
}

// The input as "input.pdf" in `folder`.
inline std::filesystem::path write_fuzz_input(const std::filesystem::path& folder, const uint8_t* data,
                                              size_t size) {
  const std::filesystem::path input = folder / "input.pdf";
  std::ofstream out(input, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return input;
}

}  // namespace pdf_engine
