#include "replace/font_fallback.hpp"

#include <limits>

#include "fonts/font_names.hpp"
#include "fonts/replaced_text_font.hpp"

namespace pdf_engine {

// New text goes into the installed font closest to the copied object's own font that writes it;
// the copied object stays as it is for the caller to remove.
TextFontChooser installed_font_chooser(EngineState& state) {
  return [&state](Document& document, FPDF_PAGE page, int index, const std::string& text,
                  std::optional<float> baseline) -> EngineResult<ChosenFont> {
    if (state.library == nullptr) return engine_failure(kEngineNotRunningSentence);
    const CandidateFinder finder = [&state](const FontFacts& facts) {
      return find_installed_fonts(engine_font_index(state), facts);
    };
    auto chosen = choose_text_font(*state.library, document, page, index, text,
                                   baseline.value_or(std::numeric_limits<float>::quiet_NaN()), finder);
    if (!chosen) return app_core::unexpected(std::move(chosen).error());
    return ChosenFont{chosen->index, std::move(chosen->note)};
  };
}

}  // namespace pdf_engine
