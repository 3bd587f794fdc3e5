// Text drawn in letters of a scanned Letter page (a corpus page rendered at 300 dpi with light
// noise): the page's letters cut for the first replacement beside the `tesseract` command
// reading the same pixels (interleaved, medians and ratio), the second replacement's look-up,
// laying out and composing one line against its length, and whole replacements through the
// driver: the first and the second on the page in its letters, and one in an installed font.

#include <benchmark/benchmark.h>

#include <chrono>

#include "fonts/unicode_text.hpp"
#include "testing/ocr_test_pages.hpp"
#include "ocr/picture_pick.hpp"
#include "replace/letters_layout.hpp"
#include "replace/page_letters_store.hpp"
#include "replace/replace_driver.hpp"
#include "bench/bench_timing.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

struct ScannedLetterPage {
  fs::path folder = fs::temp_directory_path() / "folvane-drawn-bench";
  fs::path source = fs::path(FOLVANE_CORPUS_DIR) / "021-pdfa/crazyones-pdfa.pdf";
  fs::path scan;
  fs::path pgm;
  float scale = 4;

  ScannedLetterPage() {
    if (!pdfium_bound()) bind_pdfium(FOLVANE_PDFIUM_PATH);
    scan = scanned_pdf(source, 1, 300, folder);
    EngineState state;
    state.library = &pdfium();
    Document& document = open_test_document(state, "pdf_1", scan, folder / "undo");
    const RegionPicture page = render_whole_page(document, 0, 4.0f);
    scale = page.scale;
    pgm = folder / "page.pgm";
    write_grey_pgm(page, pgm);
  }
};

ScannedLetterPage& scanned_page() {
  static ScannedLetterPage page;
  return page;
}

void BM_PageLettersFirstAndSecondReplacement(benchmark::State& state) {
  ScannedLetterPage& page = scanned_page();
  const std::string command = tesseract_command(page.pgm, static_cast<int>(page.scale * 72));
  std::vector<double> first, second, theirs;
  double letters = 0;
  for (auto _ : state) {
    EngineState engine;
    engine.library = &pdfium();
    Document& document = open_test_document(engine, "pdf_1", page.scan, page.folder / "undo-run");
    auto start = std::chrono::steady_clock::now();
    auto cut = page_letters_for(pdfium(), document, 0);
    first.push_back(milliseconds_since(start));
    if (!cut) state.SkipWithError("the page's letters could not be cut");
    letters = cut ? static_cast<double>((*cut)->letters.size()) : 0;
    start = std::chrono::steady_clock::now();
    auto again = page_letters_for(pdfium(), document, 0);
    second.push_back(milliseconds_since(start));
    benchmark::DoNotOptimize(again);
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the tesseract command failed");
    theirs.push_back(milliseconds_since(start));
  }
  state.counters["first_ms"] = median(first);
  state.counters["second_ms"] = median(second);
  state.counters["tesseract_command_ms"] = median(theirs);
  state.counters["first_vs_command"] = median(first) / median(theirs);
  state.counters["letters"] = letters;
}
BENCHMARK(BM_PageLettersFirstAndSecondReplacement)->Iterations(3)->Unit(benchmark::kMillisecond);

// One line of 10, 40 and 160 characters at 10 points, about the size of the page's own text, so
// that many characters find a page letter and are compared pixel by pixel.
void BM_LayOutAndComposeLine(benchmark::State& state) {
  ScannedLetterPage& page = scanned_page();
  EngineState engine;
  engine.library = &pdfium();
  Document& document = open_test_document(engine, "pdf_1", page.scan, page.folder / "undo-line");
  const auto letters = page_letters_for(pdfium(), document, 0);
  const auto font = GlyphRasteriser::read("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf");
  if (!letters || !font) {
    state.SkipWithError("no letters or no layout font");
    return;
  }
  const std::u32string sentence = utf8_code_points("the crazy ones see things differently and push ahead ");
  std::u32string text;
  while (text.size() < static_cast<std::size_t>(state.range(0))) text += sentence;
  text.resize(static_cast<std::size_t>(state.range(0)));
  const LetterLineStyle style{10.0f, 1.0f, (*letters)->scale, {0, 0, 0}};
  double from_page = 0;
  for (auto _ : state) {
    auto line = lay_out_in_letters(*font, text, style, (*letters)->letters);
    if (!line) {
      state.SkipWithError("the line could not be laid out");
      break;
    }
    auto picture = compose_line_picture(line->pieces, style.ink);
    benchmark::DoNotOptimize(picture);
    from_page = static_cast<double>(line->pieces.size() - line->missing.size());
  }
  state.counters["characters"] = static_cast<double>(text.size());
  state.counters["page_letters_used"] = from_page;
}
BENCHMARK(BM_LayOutAndComposeLine)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

// A click on the middle of a line of the scan, as the user makes it before a replacement.
std::optional<app_core::Block> picked_line(EngineState& engine, const ReadLine& line) {
  const app_core::PointArea click{static_cast<float>((line.left + line.right) / 2),
                                  static_cast<float>(792 - (line.top + line.baseline) / 2)};
  auto result = pick(engine, "pdf_1", 0, click, pick_from_picture);
  if (!result || !result->block || !result->block->drawn) return std::nullopt;
  return result->block;
}

// Whole pdf_replace operations (both renderings, the snapshot and the undo step included) on
// two lines of the page, each picked just before it is replaced (the pick is not timed): the
// first in the page's letters cuts them, the second finds them stored; and the same two lines
// set in an installed font instead, on a document of their own. Beside them, interleaved, the
// `tesseract` command reading the page's pixels, which is most of the first one's work.
void BM_ReplaceOnAScannedPage(benchmark::State& state) {
  ScannedLetterPage& page = scanned_page();
  const std::string command = tesseract_command(page.pgm, static_cast<int>(page.scale * 72));
  const std::vector<ReadLine> lines = read_lines_with_mutool(page.source, 1);
  if (lines.size() < 6) {
    state.SkipWithError("the page's lines could not be read");
    return;
  }
  const ReadLine& first_line = lines[2];
  const ReadLine& second_line = lines[4];
  std::vector<double> first, second, real_text, second_real_text, theirs;
  int run = 0;
  for (auto _ : state) {
    const auto start_theirs = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the tesseract command failed");
    theirs.push_back(milliseconds_since(start_theirs));
    for (const bool from_page : {true, false}) {
      EngineState engine;
      engine.library = &pdfium();
      open_test_document(engine, "pdf_1", page.scan, page.folder / ("undo-replace-" + std::to_string(run++)));
      std::optional<app_core::Block> block = picked_line(engine, first_line);
      if (!block) {
        state.SkipWithError("the line could not be picked");
        return;
      }
      block->drawn->from_page = from_page;
      auto start = std::chrono::steady_clock::now();
      auto reply = replace(engine, "pdf_1", *block, {"Here's to the crazy ones who see things"}, app_core::Align::Left);
      (from_page ? first : real_text).push_back(milliseconds_since(start));
      if (!reply) {
        state.SkipWithError(error_text(reply.error()).c_str());
        return;
      }
      block = picked_line(engine, second_line);
      if (!block) {
        state.SkipWithError("the second line could not be picked");
        return;
      }
      block->drawn->from_page = from_page;
      start = std::chrono::steady_clock::now();
      reply = replace(engine, "pdf_1", *block, {"they push the human race ahead"}, app_core::Align::Left);
      (from_page ? second : second_real_text).push_back(milliseconds_since(start));
      if (!reply) {
        state.SkipWithError(error_text(reply.error()).c_str());
        return;
      }
    }
  }
  state.counters["first_letters_ms"] = median(first);
  state.counters["second_letters_ms"] = median(second);
  state.counters["installed_font_ms"] = median(real_text);
  state.counters["second_installed_font_ms"] = median(second_real_text);
  state.counters["tesseract_command_ms"] = median(theirs);
  state.counters["first_vs_command"] = median(first) / median(theirs);
}
BENCHMARK(BM_ReplaceOnAScannedPage)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine::testing
BENCHMARK_MAIN();
