#pragma once
// The body of pdf_replace: changes a picked block's text by up to three attempts, each checked
// by rendering the page before and after. An attempt that changes pixels outside the edited
// lines beyond a small budget is taken back exactly, and the next one is tried.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_error.hpp"
#include "engine/engine_state.hpp"
#include "raster/page_render.hpp"
#include "records/geometry.hpp"
#include "records/picked_text.hpp"
#include "records/replies.hpp"
#include "replace/edit_band.hpp"

namespace pdf_engine {

// The ways of making the change, always tried in this order.
enum class ReplaceStrategy { InPlace, Recoloured, Over };

// "InPlace", "Recoloured", "Over": the names the log uses.
std::string_view strategy_name(ReplaceStrategy strategy);

// What one attempt is given. The block is in page coordinates; `before` is the page as it was.
struct AttemptRequest {
  const std::string& id;
  app_core::Block block;
  std::vector<std::string> texts;
  app_core::Align align;
  ReplaceStrategy strategy;
  const RegionPicture& before;
};

// One attempt. On success it has changed the page, regenerated its content, counted the change
// (record_attempt_change) and closed the page, and answers the document's summary with its
// notes. A failing attempt returns its sentence and may have changed part of the document;
// the driver then restores the snapshot.
using ReplaceAttempt = std::function<EngineResult<app_core::EditReply>(EngineState&, AttemptRequest)>;

// The attempts of this build, chosen by the block and the strategy.
ReplaceAttempt default_replace_attempt();

// Turned pages are refused; the block moves from the visible box's coordinates into the page's.
// A block sent back with the texts it was picked with is answered at once, the document untouched.
EngineResult<app_core::EditReply> replace(EngineState& state, const std::string& id,
                                          app_core::Block block, std::vector<std::string> texts,
                                          app_core::Align align);
EngineResult<app_core::EditReply> replace(EngineState& state, const std::string& id,
                                          app_core::Block block, std::vector<std::string> texts,
                                          app_core::Align align, const ReplaceAttempt& attempt);

// The strategies in order with the before-and-after check; the block in page coordinates.
// `band`: where the attempts may change pixels freely (the block's lines, the texts set below
// them and the words a longer line moves along).
EngineResult<app_core::EditReply> replace_text(EngineState& state, const std::string& id,
                                               app_core::Block block, std::vector<std::string> texts,
                                               app_core::Align align, const ReplaceAttempt& attempt,
                                               const EditBand& band);

// What a successful attempt counts: one more edit, the document dirty, the page one version on.
void record_attempt_change(Document& document, std::uint32_t page);

// The document an attempt works on, provided the block's page is still the version it was
// picked from; else kStalePageSentence.
EngineResult<Document*> attempt_document(EngineState& state, const std::string& id, const app_core::Block& block);

// The sentence of an attempt whose block was picked on a page that has changed since.
inline constexpr const char* kStalePageSentence =
    "The page changed since that text was picked. Select it again.";

// The sentence for a block that does not describe the page it names although the page has not
// changed: made up, or sent with another page's or another document's text.
inline constexpr const char* kForeignBlockSentence =
    "That text is not from this page any more. Select it again.";

// The answer when every attempt spoiled the page.
inline constexpr const char* kAllAttemptsSpoiledSentence =
    "That text could not be changed without spoiling the rest of the page, so the page is as it was.";

inline constexpr const char* kTurnedPageSentence =
    "Text on a turned page cannot be changed yet. You can still add text, highlights, white-out "
    "and pictures on it.";

}  // namespace pdf_engine
