// libFuzzer target over whole documents: each input is opened as a PDF, its first page
// rendered, one change made (a mark or a page tool, chosen by the input's last byte), the
// result saved and the change undone, all in this one process as the engine runs them. Any
// crash, sanitizer report, leak or hang is a finding (README, Fuzzing).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/document_round.hpp"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!pdf_engine::bind_round_library(FOLVANE_PDFIUM_PATH)) std::exit(1);
  g_folder = fs::temp_directory_path() / ("folvane-document-fuzz-" + std::to_string(::getpid()));
  fs::create_directories(g_folder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path input = g_folder / "input.pdf";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  (void)pdf_engine::run_document_round(input, g_folder / "saved.pdf", g_folder, choice);
  return 0;
}
