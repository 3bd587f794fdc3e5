#pragma once
// How an attempt sets text that the page's own font cannot write: in the installed font closest
// to the font of an object already on the page, with that object's size, matrix, colour and
// render mode, as a new text object appended to the page.

#include <functional>
#include <optional>
#include <string>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine {

struct ChosenFont {
  int index = 0;                      // the new object's index: the last on the page
  std::optional<std::string> note;    // names the font when it is not of the old one's family
};

// (document, page, index of the object whose style is copied, text, baseline or none to keep
// the object's own) -> the new object, or a sentence.
using TextFontChooser = std::function<EngineResult<ChosenFont>(
    Document&, FPDF_PAGE, int index, const std::string& text, std::optional<float> baseline)>;

// The installed fonts of the engine, found for the copied object's font.
TextFontChooser installed_font_chooser(EngineState& state);

}  // namespace pdf_engine
