// Text in pictures on a scanned Letter page (a corpus page rendered at 300 dpi with light noise):
// recognising the whole page at 4 pixels per point beside Tesseract's own command on the same
// pixels, interleaved, and the pieces of a click on one of its lines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "ocr/measured_lines.hpp"
#include "ocr/picture_pick.hpp"
#include "testing/ocr_test_pages.hpp"
#include "ocr/text_recognition.hpp"
#include "bench/bench_timing.hpp"

namespace pdf_engine::testing {
namespace {

struct ScannedPage {
  fs::path folder = fs::temp_directory_path() / "folvane-ocr-bench";
  EngineState state;
  RegionPicture page;
  fs::path pgm;

  ScannedPage() {
    if (!pdfium_bound()) bind_pdfium(FOLVANE_PDFIUM_PATH);
    state.library = &pdfium();
    const fs::path scan = scanned_pdf(fs::path(FOLVANE_CORPUS_DIR) / "021-pdfa/crazyones-pdfa.pdf", 1, 300, folder);
    Document& document = open_test_document(state, "pdf_1", scan, folder / "undo");
    page = render_whole_page(document, 0, 4.0f);
    // The same pixels in grey for the command.
    pgm = folder / "page.pgm";
    write_grey_pgm(page, pgm);
  }
};

ScannedPage& scanned_page() {
  static ScannedPage page;
  return page;
}

// Ours and the command in turns, so that both see the same load; medians and their ratio.
void BM_RecogniseLetterPageBesideCommand(benchmark::State& state) {
  ScannedPage& scan = scanned_page();
  recognize_region(scan.page.pixels.data(), scan.page.width, scan.page.height, scan.page.scale);  // loads the data
  const std::string command = tesseract_command(scan.pgm, static_cast<int>(scan.page.scale * 72));
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto lines = recognize_region(scan.page.pixels.data(), scan.page.width, scan.page.height, scan.page.scale);
    ours.push_back(milliseconds_since(start));
    benchmark::DoNotOptimize(lines);
    start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("the tesseract command failed");
    theirs.push_back(milliseconds_since(start));
  }
  state.counters["ours_ms"] = median(ours);
  state.counters["tesseract_command_ms"] = median(theirs);
  state.counters["ratio"] = median(ours) / median(theirs);
  state.counters["width"] = static_cast<double>(scan.page.width);
  state.counters["height"] = static_cast<double>(scan.page.height);
}
BENCHMARK(BM_RecogniseLetterPageBesideCommand)->Iterations(5)->Unit(benchmark::kMillisecond);

// Recognition time against the area read: a click's band, a quarter, half and the whole page.
void BM_RecogniseBands(benchmark::State& state) {
  ScannedPage& scan = scanned_page();
  const std::uint64_t rows = state.range(0) == 0 ? 320 : scan.page.height * state.range(0) / 4;
  const std::uint64_t first = scan.page.height / 5;
  const std::uint64_t height = std::min(rows, scan.page.height - first);
  const std::uint8_t* band = scan.page.pixels.data() + first * scan.page.width * 4;
  for (auto _ : state) {
    auto lines = recognize_region(band, scan.page.width, height, scan.page.scale);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["rows"] = static_cast<double>(height);
}
BENCHMARK(BM_RecogniseBands)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The ink analysis of every recognised line of the page.
void BM_MeasureLinesOfPage(benchmark::State& state) {
  ScannedPage& scan = scanned_page();
  const auto lines = recognize_region(scan.page.pixels.data(), scan.page.width, scan.page.height, scan.page.scale);
  for (auto _ : state) benchmark::DoNotOptimize(measure_ocr_lines(*lines, bgra_view(scan.page)));
  state.counters["lines"] = static_cast<double>(lines->size());
}
BENCHMARK(BM_MeasureLinesOfPage)->Unit(benchmark::kMillisecond);


// A click on the middle of the page's fifth line: the band rendered, read, measured and matched
// to an installed family, as the pick does it.
void BM_ClickOnScannedLetterPage(benchmark::State& state) {
  ScannedPage& scan = scanned_page();
  const auto lines = read_lines_with_mutool(fs::path(FOLVANE_CORPUS_DIR) / "021-pdfa/crazyones-pdfa.pdf", 1);
  const ReadLine& line = lines.at(4);
  const app_core::PointArea click{static_cast<float>((line.left + line.right) / 2),
                                  792.0f - static_cast<float>((line.top + line.baseline) / 2)};
  engine_font_index(scan.state);
  for (auto _ : state) {
    auto picked = pick_from_picture(scan.state, "pdf_1", 0, click);
    if (!picked || !picked->block) state.SkipWithError("the click gave no block");
    benchmark::DoNotOptimize(picked);
  }
}
BENCHMARK(BM_ClickOnScannedLetterPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine::testing
BENCHMARK_MAIN();
