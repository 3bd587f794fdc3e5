/*
 * Sends picked text blocks back to the replace operation with their own texts and counts what
 * happens to the page's pixels. For each PDF, one UnchangedRun opens the file under a fixed id,
 * picks blocks by clicks and by a middle box, and draws the page before and after each
 * replacement. Clicks and boxes are tallied separately. A replacement that changed the document
 * causes the file to be opened again, so that each pick meets the file as it is on disk.
 */
#include "unchanged_replace_mode.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <unistd.h>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "editor/page_geometry.hpp"
#include "engine/pdfium_binding.hpp"
#include "operations/engine_operations.hpp"
#include "raster/page_render.hpp"
#include "replace/replace_driver.hpp"
#include "text/pick.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::bench {

namespace fs = std::filesystem;

namespace {

// One id is enough because only one document is open at a time: open() clears the last one before
// using it again.
constexpr const char* kId = "pdf_1";

// What became of the blocks of one kind of pick.
struct Tally {
  // Each picked block ends up in exactly one of untouched, moved, undrawn or refused. report()
  // works out the refused ones from that, so a new outcome has to be subtracted there too.
  std::size_t picked = 0;
  std::size_t lines = 0;  // of the picked blocks
  // A set, so a file counts once however many blocks were picked from it.
  std::set<std::string> files;
  std::size_t untouched = 0;  // accepted, every pixel as it was
  std::vector<std::uint64_t> moved;  // accepted, pixels that differ afterwards
  std::size_t undrawn = 0;  // accepted, but the page could not be drawn again to compare
  std::map<std::string, std::size_t> refusals;
};

// Pixels of which any byte of blue, green or red differs; renderings of other sizes differ wholly.
std::uint64_t differing_pixels(const RegionPicture& a, const RegionPicture& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return a.width * a.height;
  std::uint64_t count = 0;
  // A pixel takes four bytes, and the fourth is not compared. Each pixel adds 0 or 1, however many
  // of its bytes differ.
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
    count += a.pixels[i] != b.pixels[i] || a.pixels[i + 1] != b.pixels[i + 1] || a.pixels[i + 2] != b.pixels[i + 2];
  return count;
}

// Click points (visible-box coordinates) on up to `wanted` of the page's lines that show text,
// taken evenly from top to bottom.
std::vector<app_core::PointArea> clicks_on_lines(EngineState& state, std::uint32_t page_index, std::size_t wanted) {
  std::vector<app_core::PointArea> clicks;
  auto doc = document_by_id(state, kId);
  if (!doc) return clicks;
  auto page = load_document_page(pdfium(), (*doc)->pdf.handle(), page_index);
  if (!page) return clicks;
  const PageGeometry g = page_geometry(pdfium(), page->get());
  // On a turned page, subtracting the box's corner is not enough to get visible-box coordinates,
  // so such pages give no clicks.
  if (g.rotation != 0) return clicks;
  std::vector<app_core::PointArea> every;
  for (const TextLine& line : group_runs_into_lines(collect_text_runs(pdfium(), page->get()))) {
    auto shown = std::find_if(line.runs.begin(), line.runs.end(), [](const TextRun& run) { return !is_blank(run.text); });
    if (shown == line.runs.end()) continue;
    // The middle of the line's first run that is not blank, moved from page to visible-box
    // coordinates: a run from 100 to 140 on a box starting at 10 is clicked at 110.
    every.push_back({(shown->box.left + shown->box.right) / 2 - g.left, (shown->box.bottom + shown->box.top) / 2 - g.bottom});
  }
  const std::size_t n = std::min(wanted, every.size());
  for (std::size_t k = 0; k < n; ++k) clicks.push_back(every[k * every.size() / n]);
  return clicks;
}

// The middle of the visible box: four fifths of its width, a fifth of its height.
std::optional<app_core::RectArea> middle_box(EngineState& state, std::uint32_t page_index) {
  auto g = document_page_geometry(state, kId, page_index);
  if (!g || g->rotation != 0) return std::nullopt;
  // On a page of 600 by 800 the box spans 60 to 540 across and 320 to 480 up.
  return app_core::RectArea{app_core::Rect{0.1f * g->width, 0.4f * g->height, 0.9f * g->width, 0.6f * g->height}};
}

class UnchangedRun {
 public:
  UnchangedRun() {
    state_.library = &pdfium();
    state_.operations = std::make_shared<const EngineOperations>(default_engine_operations());
    work_ = fs::temp_directory_path() / ("folvane-unchanged-" + std::to_string(::getpid()));
    fs::create_directories(work_);
  }
  ~UnchangedRun() {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // A PDF that does not open is passed over without a row. The page count and the clicks are plain
  // values, so they stay usable when one() opens the file again between picks.
  void file(const fs::path& pdf, int pages, std::size_t lines) {
    if (!open(pdf)) return;
    const int count = pdfium().FPDF_GetPageCount(state_.documents.at(kId).pdf.handle());
    for (int page = 0; page < std::min(count, pages); ++page) {
      const auto index = static_cast<std::uint32_t>(page);
      for (const app_core::PointArea& click : clicks_on_lines(state_, index, lines))
        if (!one(pdf, index, click, clicks_)) return;
      if (auto box = middle_box(state_, index))
        if (!one(pdf, index, *box, boxes_)) return;
    }
  }

  void summarise() const {
    report("click", clicks_);
    report("box", boxes_);
  }

  // Blocks whose page could not be drawn again do not count against the run, while refused and
  // moved ones do. A run that picked nothing passes.
  bool all_untouched() const {
    return clicks_.untouched + clicks_.undrawn == clicks_.picked && boxes_.untouched + boxes_.undrawn == boxes_.picked;
  }

 private:
  bool open(const fs::path& pdf) {
    state_.documents.clear();
    auto opened = open_document(state_, kId, pdf, std::nullopt);
    // Set after opening, because the document exists only then. Its undo files go below work_,
    // which the destructor removes.
    if (opened) state_.documents.at(kId).undo.folder = work_ / "undo";
    return opened.has_value();
  }

  // One pick sent back unchanged; false when the file could not be opened again afterwards.
  bool one(const fs::path& pdf, std::uint32_t page, const app_core::Area& area, Tally& tally) {
    // Finding no block at this spot is no outcome: nothing is tallied and the run goes on. The
    // same holds below for a page that cannot be drawn beforehand.
    auto picked = pick(state_, kId, page, area);
    if (!picked || !picked->block) return true;
    const app_core::Block block = *picked->block;
    std::vector<std::string> texts;
    for (const app_core::BlockLine& line : block.lines) texts.push_back(line.text);
    auto before = with_document_page(state_, kId, page);
    if (!before) return true;
    // Compared with the count after the replacement to tell whether the document was changed,
    // whatever the reply said.
    const std::uint32_t edits = state_.documents.at(kId).edits;

    auto reply = replace(state_, kId, block, texts, block.align);
    tally.picked += 1;
    tally.lines += block.lines.size();
    tally.files.insert(pdf.string());
    const char* kind = std::holds_alternative<app_core::PointArea>(area) ? "click" : "box";
    const std::string first = block.lines.empty() ? std::string() : block.lines.front().text;
    if (!reply) {
      const std::string why = error_text(reply.error());
      tally.refusals[why] += 1;
      std::printf("%s\t%s\tp%u\t%zu lines\trefused: %s\t[%s]\n", kind, pdf.filename().c_str(), page + 1,
                  block.lines.size(), why.c_str(), first.c_str());
    } else {
      auto after = with_document_page(state_, kId, page);
      // Zero also when the second drawing failed, so the missing picture has to be tested before
      // moved == 0.
      const std::uint64_t moved = after ? differing_pixels(*before, *after) : 0;
      if (!after) {
        // The page drew once and not again (a decoder's limit, say): nothing to compare.
        tally.undrawn += 1;
        std::printf("%s\t%s\tp%u\t%zu lines\taccepted, not drawn again: %s\t[%s]\n", kind, pdf.filename().c_str(),
                    page + 1, block.lines.size(), error_text(after.error()).c_str(), first.c_str());
      } else if (moved == 0) {
        tally.untouched += 1;
      } else {
        tally.moved.push_back(moved);
        std::printf("%s\t%s\tp%u\t%zu lines\taccepted, %llu pixels differ\t[%s]\n", kind, pdf.filename().c_str(),
                    page + 1, block.lines.size(), static_cast<unsigned long long>(moved), first.c_str());
      }
    }
    std::fflush(stdout);
    // A change that stayed is undone by opening the file afresh.
    if (state_.documents.at(kId).edits != edits) return open(pdf);
    return true;
  }

  static void report(const char* kind, const Tally& t) {
    // A sorted copy, as the tally is const; the median and the largest value are read from it by
    // position.
    std::vector<std::uint64_t> moved = t.moved;
    std::sort(moved.begin(), moved.end());
    const std::size_t refused = t.picked - t.untouched - moved.size() - t.undrawn;
    std::printf("\n%s: %zu blocks (%zu lines) from %zu files sent back unchanged: accepted with every pixel as it was %zu; "
                "accepted with pixels changed %zu",
                kind, t.picked, t.lines, t.files.size(), t.untouched, moved.size());
    // With an even number of values this is the upper of the two middle ones: the third of four.
    if (!moved.empty())
      std::printf(" (median %llu, most %llu)", static_cast<unsigned long long>(moved[moved.size() / 2]),
                  static_cast<unsigned long long>(moved.back()));
    if (t.undrawn > 0) std::printf("; accepted, the page not drawn again %zu", t.undrawn);
    std::printf("; refused %zu\n", refused);
    for (const auto& [why, count] : t.refusals) std::printf("  %zu\t%s\n", count, why.c_str());
  }

  EngineState state_;
  fs::path work_;
  Tally clicks_;
  Tally boxes_;
};

}  // namespace

int run_unchanged_mode(const std::vector<fs::path>& pdfs, int pages, std::size_t lines) {
  UnchangedRun run;
  std::printf("kind\tfile\tpage\tlines\toutcome\tfirst line\n");
  for (const fs::path& pdf : pdfs) run.file(pdf, pages, lines);
  run.summarise();
  return run.all_untouched() ? 0 : 1;
}

}  // namespace pdf_engine::bench
