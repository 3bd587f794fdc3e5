/*
 * Turns a picked block and its new lines into one undoable edit, or into an error sentence. The
 * replace overloads refuse unusable input and bring the block into page coordinates; replace_text
 * then takes a rendering, a snapshot of the bytes and the glyphs inside the band, and runs the
 * strategies against them. An attempt is accepted when the pixels it changed outside the band stay
 * within the budget and its text lands soundly. The same snapshot is what a rejected attempt is
 * taken back to and what becomes the undo step, so it has to be taken before the first attempt.
 */
#include "replace/replace_driver.hpp"

#include <optional>
#include <utility>

#include "editor/page_geometry.hpp"
#include "engine/document_summary.hpp"
#include "engine/log_target.hpp"
#include "replace/edit_band.hpp"
#include "replace/following_runs.hpp"
#include "replace/new_text_check.hpp"
#include "replace/page_glyphs.hpp"
#include "replace/picked_block.hpp"
#include "replace/picked_block_check.hpp"
#include "replace/unchanged_lines.hpp"
#include "text/typed_text.hpp"
#include "undo/change_protocol.hpp"
#include "undo/snapshot.hpp"

namespace pdf_engine {

namespace {

// replace_text walks this array and stops at the first attempt that passes, so Over runs only
// after both kinds of rewriting were taken back.
constexpr ReplaceStrategy kStrategies[] = {ReplaceStrategy::InPlace, ReplaceStrategy::Recoloured,
                                           ReplaceStrategy::Over};

void log_rejected_attempt(std::uint32_t page, std::uint64_t changed, ReplaceStrategy strategy) {
  // Pages count from 0 in the engine and from 1 in the log: page 0 is reported as page 1.
  log_target("pdf_engine::editor")
      ->warn("Changing text on page {} altered {} pixels elsewhere on it ({}); taking it back",
             static_cast<std::uint64_t>(page) + 1, changed, strategy_name(strategy));
}

void log_unsound_attempt(std::uint32_t page, TextLanding landing, ReplaceStrategy strategy) {
  log_target("pdf_engine::editor")
      ->warn("Changing text on page {} {} ({}); taking it back", static_cast<std::uint64_t>(page) + 1,
             text_landing_reason(landing), strategy_name(strategy));
}

// How the attempt's text lands inside the band, judged on the renderings the driver made.
EngineResult<TextLanding> judge_attempt_text(EngineState& state, const std::string& id, const AttemptRequest& request,
                                             const EditBand& band, const std::vector<PageGlyph>& glyphs_before,
                                             const RegionPicture& after) {
  // Read from the document as the attempt left it, so this has to run before any roll-back. The
  // glyphs from before were read over the same band, which makes the two lists comparable.
  auto glyphs_after = document_page_glyphs(state, id, request.block.page, band);
  if (!glyphs_after) return engine_failure(std::move(glyphs_after).error());
  const bool drawn = request.block.drawn.has_value();
  return judge_text_landing(TextLandingInputs{request.block, request.texts,
                                              drawn && request.block.drawn->from_page, request.before, after,
                                              glyphs_before, *glyphs_after});
}

// The accepted attempt: the snapshot becomes its undo step.
EngineResult<app_core::EditReply> accept_attempt(EngineState& state, const std::string& id,
                                                 PdfBytes snapshot,
                                                 std::optional<std::string> attempt_note) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  Document& doc = **document;
  // The summary is built after this push, so it already knows of the new undo step. `lost` counts
  // the older steps that were dropped, which change_note adds to the attempt's own note.
  const std::uint64_t lost = push_undo_step(doc.undo, std::move(snapshot));
  return app_core::EditReply{document_summary(doc), change_note(std::move(attempt_note), lost, "edit")};
}

// Puts the snapshot back with `put_back` (a roll-back of a counted attempt, or a plain restore
// after a failed one). The rewriting facts were read from these very bytes, so they stay valid
// and are kept rather than read again by the next attempt.
template <class PutBack>
EngineResult<void> restore_keeping_rewriting_facts(EngineState& state, const std::string& id,
                                                   PutBack put_back) {
  std::optional<RewritingCache> kept;
  // Moved out before put_back runs and set again through a fresh lookup, so the facts do not
  // depend on what the restore does to the document's cache.
  if (auto document = document_by_id(state, id)) kept = std::move((*document)->rewriting_cache);
  auto restored = put_back();
  if (!restored) return restored;
  if (auto document = document_by_id(state, id)) (*document)->rewriting_cache = std::move(kept);
  return {};
}

}  // namespace

std::string_view strategy_name(ReplaceStrategy strategy) {
  switch (strategy) {
    case ReplaceStrategy::InPlace: return "InPlace";
    case ReplaceStrategy::Recoloured: return "Recoloured";
    case ReplaceStrategy::Over: return "Over";
  }
  // Reached only by a value outside the enum; the log still gets a name.
  return "InPlace";
}

void record_attempt_change(Document& document, std::uint32_t page) {
  document.edits += 1;
  document.dirty = 1;
  // The new version makes earlier picks stale: once the page is at 1, attempt_document refuses a
  // block that carries 0. A page past the end still counts as an edit but touches no version.
  if (page < document.page_versions.size()) document.page_versions[page] += 1;
}

EngineResult<Document*> attempt_document(EngineState& state, const std::string& id, const app_core::Block& block) {
  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  Document& doc = **document;
  // The range is tested first, so a page number the document does not have is refused before it
  // can be used as an index.
  if (block.page >= doc.page_versions.size() || doc.page_versions[block.page] != block.version) {
    return engine_failure(kStalePageSentence);
  }
  return &doc;
}

EngineResult<app_core::EditReply> replace(EngineState& state, const std::string& id,
                                          app_core::Block block, std::vector<std::string> texts,
                                          app_core::Align align) {
  // Sent back as it was picked: the page stays exactly as it is, and there is nothing to undo.
  if (block_left_as_it_was(block, texts)) {
    // Nothing changes here, yet the document is still looked up, so a closed one answers with its
    // error and not with a summary.
    auto document = document_by_id(state, id);
    if (!document) return engine_failure(std::move(document).error());
    return app_core::EditReply{document_summary(**document), std::nullopt};
  }
  return replace(state, id, std::move(block), std::move(texts), align, default_replace_attempt());
}

EngineResult<app_core::EditReply> replace(EngineState& state, const std::string& id,
                                          app_core::Block block, std::vector<std::string> texts,
                                          app_core::Align align, const ReplaceAttempt& attempt) {
  std::vector<std::string> picked;
  for (const app_core::BlockLine& line : block.lines) picked.push_back(line.text);
  if (auto too_long = make_typed_lines_fit(texts, control_characters_of(picked))) return engine_failure(*too_long);
  // The block comes back from the interface as it was sent; numbers that are not finite did
  // not come from a pick and would reach the library as nonsense.
  if (!block_numbers_are_finite(block)) return engine_failure(kUnusableBlockSentence);
  auto geometry = document_page_geometry(state, id, block.page);
  if (!geometry) return engine_failure(std::move(geometry).error());
  if (geometry->rotation != 0) return engine_failure(kTurnedPageSentence);
  if (auto too_long = longer_than_page(texts, geometry->width, geometry->height)) return engine_failure(*too_long);
  EditBand band;
  {
    // The check comes before the move, while the block still has the coordinates it was picked
    // with; the band comes after it, because it is measured on the page. The braces end the life
    // of page_runs before replace_text changes anything.
    auto page_runs = check_block_still_on_page(state, id, block);
    if (!page_runs) return engine_failure(std::move(page_runs).error());
    move_block_to_page(block, *geometry);
    band = band_over_following_runs(edit_band_for_changes(block, texts), *page_runs, changed_lines_of(block, texts),
                                    align);
  }
  return replace_text(state, id, std::move(block), std::move(texts), align, attempt, band);
}

// Once an attempt has run, each way out other than acceptance first puts the snapshot back. If
// that fails, the error of the restore is returned in place of the attempt's own.
EngineResult<app_core::EditReply> replace_text(EngineState& state, const std::string& id,
                                               app_core::Block block, std::vector<std::string> texts,
                                               app_core::Align align, const ReplaceAttempt& attempt,
                                               const EditBand& band) {
  const std::uint32_t page = block.page;
  auto before = with_document_page(state, id, page);
  if (!before) return engine_failure(std::move(before).error());
  const std::uint64_t budget = change_budget(*before);

  auto document = document_by_id(state, id);
  if (!document) return engine_failure(std::move(document).error());
  // Read before the attempts, since record_attempt_change sets dirty to 1 and a roll-back has to
  // return to the earlier value.
  const bool earlier_dirty = (*document)->dirty != 0;
  auto taken = take_snapshot((*document)->pdf.handle());
  if (!taken) return engine_failure(std::move(taken).error());
  PdfBytes snapshot = std::move(taken).value();

  auto glyphs_before = document_page_glyphs(state, id, page, band);
  if (!glyphs_before) return engine_failure(std::move(glyphs_before).error());

  TextLanding last_landing = TextLanding::Sound;
  for (ReplaceStrategy strategy : kStrategies) {
    // Built anew for each strategy, and handed to the attempt as a copy, so whatever an attempt
    // does to its block or texts reaches neither the judging below nor the next strategy.
    const AttemptRequest request{id, block, texts, align, strategy, *before};
    auto reply = attempt(state, request);
    if (!reply) {
      // A failed attempt has not counted its change, so only the bytes go back, without the
      // roll-back of edits, dirty and version used elsewhere. The failure also ends the chain:
      // later strategies are not tried.
      auto restored = restore_keeping_rewriting_facts(state, id, [&] {
        return replace_document_bytes(state.documents, id, std::move(snapshot));
      });
      if (!restored) return engine_failure(std::move(restored).error());
      return engine_failure(std::move(reply).error());
    }
    auto after = with_document_page(state, id, page);
    if (!after) {
      auto rolled = roll_back_change(state.documents, id, page, earlier_dirty, std::move(snapshot));
      if (!rolled) return engine_failure(std::move(rolled).error());
      return engine_failure(std::move(after).error());
    }
    const std::uint64_t changed = count_changed_pixels(*before, *after, band);
    // Reset for each attempt, so that the closing sentence speaks of the last one alone. If
    // Recoloured lands badly and Over then alters too many pixels, the answer is
    // kAllAttemptsSpoiledSentence.
    last_landing = TextLanding::Sound;
    if (changed <= budget) {
      auto landing = judge_attempt_text(state, id, request, band, *glyphs_before, *after);
      if (!landing) {
        auto rolled = roll_back_change(state.documents, id, page, earlier_dirty, std::move(snapshot));
        if (!rolled) return engine_failure(std::move(rolled).error());
        return engine_failure(std::move(landing).error());
      }
      if (*landing == TextLanding::Sound) return accept_attempt(state, id, std::move(snapshot), std::move(reply->note));
      last_landing = *landing;
      log_unsound_attempt(page, last_landing, strategy);
    } else {
      log_rejected_attempt(page, changed, strategy);
    }
    auto rolled = restore_keeping_rewriting_facts(state, id, [&] {
      // Copied here, not moved as on the paths that return: the next strategy needs the same bytes
      // again, either to be taken back or to become the undo step.
      return roll_back_change(state.documents, id, page, earlier_dirty, snapshot);
    });
    if (!rolled) return engine_failure(std::move(rolled).error());
  }
  if (last_landing != TextLanding::Sound) return engine_failure(text_landing_sentence(last_landing));
  return engine_failure(kAllAttemptsSpoiledSentence);
}

}  // namespace pdf_engine
