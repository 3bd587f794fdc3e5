// libFuzzer target over whole documents: each input is opened as a PDF, its first page
// rendered, one change made (a mark or a page tool, chosen by the input's last byte), the text
// commands run (without reading pictures), the result saved and the change undone, all in this
// one process as the engine runs them. Any crash, sanitizer report, leak or hang is a finding
// (README, Fuzzing).
#include "fuzz/fuzz_input.hpp"

namespace {

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = pdf_engine::start_fuzzing("folvane-document-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const pdf_engine::EngineOperations operations = pdf_engine::text_fuzz_operations();
  const std::filesystem::path input = pdf_engine::write_fuzz_input(g_folder, data, size);
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  (void)pdf_engine::run_document_round(input, g_folder / "saved.pdf", g_folder, choice, &operations);
  return 0;
}
