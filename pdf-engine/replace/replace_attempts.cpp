#include "replace/block_over.hpp"
#include "replace/drawn_block.hpp"
#include "replace/font_fallback.hpp"
#include "replace/replace_driver.hpp"
#include "replace/rewrite_in_place.hpp"

namespace pdf_engine {

namespace {

// Every strategy is handled above; a value outside them is a fault of the caller.
constexpr const char* kUnknownStrategySentence = "A replacement attempt of an unknown kind was asked for; nothing was changed.";

}  // namespace

ReplaceAttempt default_replace_attempt() {
  return [](EngineState& state, AttemptRequest request) -> EngineResult<app_core::EditReply> {
    // Text read from a picture has no text objects to rewrite: every strategy draws it anew.
    if (request.block.drawn) return set_drawn_block(state, request);
    switch (request.strategy) {
      case ReplaceStrategy::InPlace:
      case ReplaceStrategy::Recoloured:
        return rewrite_line_in_place(state, request, installed_font_chooser(state));
      case ReplaceStrategy::Over:
        return set_block_over(state, request, installed_font_chooser(state));
    }
    return engine_failure(kUnknownStrategySentence);
  };
}

}  // namespace pdf_engine
