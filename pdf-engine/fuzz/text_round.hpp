#pragma once
// The text commands of one round, as the engine runs them on an open document: pick a box and a
// click on a page, replace the picked text, add a line of text, and (when asked) read every page's
// text for the text export. Each command's answer is judged as the user would meet it: a result or
// a sentence, within the time the library's budgets allow. Shared by the whole-document round
// (damaged-files run) and the text-command fuzzer.

#include <cstdint>
#include <string>

#include "operations/engine_operations.hpp"
#include "fuzz/command_log.hpp"

namespace pdf_engine {

struct TextCommands {
  bool picked = false;  // a pick found a block
  bool replaced = false;
  bool added = false;
  bool exported = false;
};

// `choice` picks the page, the box and the texts. The document `id` must be open in `state`; each
// command goes through `log`.
TextCommands run_text_commands(const EngineOperations& operations, EngineState& state, const std::string& id,
                               std::uint8_t choice, bool with_export, CommandLog& log);

// The operations a fuzzer drives: as the engine's, except that picking finds no text in pictures
// and the export reads no page by recognition (both would spend every input's time in Tesseract).
EngineOperations text_fuzz_operations();

}  // namespace pdf_engine
