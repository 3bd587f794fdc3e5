// libFuzzer target over the text commands: each input is opened as a PDF; a box and a click are
// picked on a page, the picked text replaced, a line of text added and every page's text read,
// then the changes undone, all in this one process as the engine runs them (choices come from the
// input's last byte). Any crash, sanitizer report, leak or hang is a finding (README, Fuzzing), and
// so is a command that answers a failure with no sentence.
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

std::filesystem::path g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = pdf_engine::start_fuzzing("folvane-text-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const pdf_engine::EngineOperations operations = pdf_engine::text_fuzz_operations();
  const std::filesystem::path input = pdf_engine::write_fuzz_input(g_folder, data, size);
  const uint8_t choice = size > 0 ? data[size - 1] : 0;
  pdf_engine::EngineState state;
  state.library = &pdf_engine::pdfium();
  const std::string id = "fuzz";
  if (!operations.open_document(state, id, input, std::nullopt)) return 0;
  state.documents.at(id).undo.folder = g_folder / "undo";
  pdf_engine::CommandLog log;
  pdf_engine::run_text_commands(operations, state, id, choice, /*with_export=*/true, log);
  // A failure always reaches the user as a sentence.
  if (log.unexplained) std::abort();
  while (operations.undo_last_step(state, id)) {
  }
  state.documents.clear();
  return 0;
}
