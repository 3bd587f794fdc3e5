#include "replace/font_fallback.hpp"

#include "engine/engine_operations.hpp"

namespace pdf_engine {

// Setting text in an installed font arrives with the font choice for replaced text; until then
// the attempt that needs it answers that the command is not available.
TextFontChooser installed_font_chooser(EngineState&) {
  return [](Document&, FPDF_PAGE, int, const std::string&, std::optional<float>) -> EngineResult<ChosenFont> {
    return engine_failure(not_available_sentence);
  };
}

}  // namespace pdf_engine
