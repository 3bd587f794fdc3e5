// pdf_pick on corpus pages: a click on a word and a box over the middle third of the page,
// through the engine's pick (page load, runs, lines, font facts), beside mutool's structured-text
// extraction of the same page (the time mutool reports). The goal is a typical page under 20 ms.
//
//   build/bench/pick_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"
#include "bench/mutool_timing.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pdf_engine;

struct BenchPage {
  const char* file;
  std::uint32_t page;
};

const BenchPage kPages[] = {
    {"001-trivial/minimal-document.pdf", 0},
    {"002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf", 0},
    {"004-pdflatex-4-pages/pdflatex-4-pages.pdf", 0},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 20},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 60},
    {"011-google-doc-document/google-doc-document.pdf", 0},
    {"021-pdfa/crazyones-pdfa.pdf", 0},
    {"026-latex-multicolumn/multicolumn.pdf", 0},
};

EngineState g_state;

void pick_area(benchmark::State& state, std::string id, std::uint32_t page, app_core::Area area) {
  for (auto _ : state) {
    auto picked = pick(g_state, id, page, area);
    if (!picked) {
      state.SkipWithError(error_text(picked.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(picked->block);
  }
}

void mutool_stext(benchmark::State& state, fs::path file, std::uint32_t page) {
  testing::time_mutool(state, "mutool draw -s t -q -F stext -o /dev/null '" + file.string() + "' " +
                                  std::to_string(page + 1) + " 2>&1");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH); !bound) {
    std::fprintf(stderr, "the PDF library does not bind: %s\n", bound.error().c_str());
    return 1;
  }
  g_state.library = &pdfium();
  g_state.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  int n = 0;
  for (const BenchPage& bench : kPages) {
    const fs::path file = fs::path(FOLVANE_CORPUS_DIR) / bench.file;
    const std::string id = "pdf_" + std::to_string(++n);
    if (!open_document(g_state, id, file, std::nullopt)) continue;
    auto page = load_document_page(*g_state.library, g_state.documents.at(id).pdf.handle(), bench.page);
    if (!page) continue;
    const float width = g_state.library->FPDF_GetPageWidthF(page->get());
    const float height = g_state.library->FPDF_GetPageHeightF(page->get());
    // A click on the middle of the page's first upright word.
    const auto runs = collect_text_runs(*g_state.library, page->get());
    if (runs.empty()) continue;
    app_core::PointArea click{(runs[0].box.left + runs[0].box.right) / 2, (runs[0].box.bottom + runs[0].box.top) / 2};
    float left = 0, bottom = 0, right = 0, top = 0;
    if (g_state.library->FPDFPage_GetCropBox(page->get(), &left, &bottom, &right, &top))
      click.x -= left, click.y -= bottom;
    const app_core::RectArea box{app_core::Rect{0, height / 3, width, 2 * height / 3}};
    const std::string name = fs::path(bench.file).stem().string() + "/p" + std::to_string(bench.page + 1);
    benchmark::RegisterBenchmark(("pick_point/" + name).c_str(), pick_area, id, bench.page, app_core::Area{click})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pick_box/" + name).c_str(), pick_area, id, bench.page, app_core::Area{box})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("mutool_stext/" + name).c_str(), mutool_stext, file, bench.page)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_state.documents.clear();
  return 0;
}
