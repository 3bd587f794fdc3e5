// Render times per page: the library alone, `pdf_render` (render_page, PNG included) at 1200
// pixels wide, and `mutool draw` at the same size on the same pages, as its own timing reports.
//
//   build/bench/render_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"
#include "raster/page_render.hpp"
#include "bench/mutool_timing.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pdf_engine;

// Opens each listed corpus page and registers three benchmarks for it: the bare library calls,
// render_page, and a mutool command. They share g_state, which main fills in order: the library
// binding, the operations, then one open document per list entry. The benchmarks run only after
// the whole list is registered, so they receive an id and a page number and look the document up
// again. The documents must stay open until the run is over.
constexpr int kWidth = 1200;

// `file` is relative to the corpus folder and `page` counts from zero; benchmark names and mutool
// count from one, so page 20 appears as p21.
struct BenchPage {
  const char* file;
  std::uint32_t page;
};

const BenchPage kPages[] = {
    {"001-trivial/minimal-document.pdf", 0},
    {"002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf", 0},
    {"003-pdflatex-image/pdflatex-image.pdf", 0},
    {"004-pdflatex-4-pages/pdflatex-4-pages.pdf", 0},
    {"006-pdflatex-outline/pdflatex-outline.pdf", 1},
    {"008-reportlab-inline-image/inline-image.pdf", 0},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 0},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 20},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 60},
    {"011-google-doc-document/google-doc-document.pdf", 0},
    {"012-libreoffice-form/libreoffice-form.pdf", 0},
    {"015-arabic/habibi.pdf", 0},
    {"023-cmyk-image/cmyk-image.pdf", 0},
    {"024-annotations/annotated_pdf.pdf", 0},
    {"026-latex-multicolumn/multicolumn.pdf", 0},
};

// The library's calls: the process-wide binding when the library exports everything, else a
// table resolved here for the functions it has (enough to open and render).
PdfiumFunctions g_table;
std::unique_ptr<PdfiumCalls> g_calls;

const PdfiumCalls* bind_library() {
  if (bind_pdfium(FOLVANE_PDFIUM_PATH)) return &pdfium();
  // The handle is never closed, because the table filled below keeps pointers into the library's
  // code.
  void* library = dlopen(FOLVANE_PDFIUM_PATH, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
// Expands to one assignment for each listed function, its type taken from the header's
// declaration. dlsym gives null for a function the library lacks, so only those present may be
// called through this table.
#define FOLVANE_RESOLVE(ret, name, params) g_table.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));
  FOLVANE_PDFIUM_FUNCTIONS(FOLVANE_RESOLVE)
#undef FOLVANE_RESOLVE
  g_table.FPDF_InitLibrary();
  g_calls = std::make_unique<PdfiumCalls>(g_table);
  return g_calls.get();
}

// Declared after g_calls and so destroyed before it, which matters because `library` may hold the
// address of the table g_calls owns.
EngineState g_state;

void pdf_render(benchmark::State& state, std::string id, std::uint32_t page) {
  for (auto _ : state) {
    auto png = render_page(g_state, id, page, kWidth);
    if (!png) {
      state.SkipWithError(error_text(png.error()).c_str());
      return;
    }
    benchmark::DoNotOptimize(png->data());
  }
}

void library_render(benchmark::State& state, std::string id, std::uint32_t page_index) {
  const PdfiumCalls& library = *g_state.library;
  FPDF_DOCUMENT doc = g_state.documents.at(id).pdf.handle();
  // Loaded once, ahead of the loop, so the times cover drawing and the bitmap's creation but not
  // the page's loading.
  auto page = load_document_page(library, doc, page_index);
  if (!page) {
    state.SkipWithError("page does not load");
    return;
  }
  const float w = library.FPDF_GetPageWidthF(page->get());
  const float h = library.FPDF_GetPageHeightF(page->get());
  // Keeps the page's proportions: a page of 612 x 792 points gives 792 * 1200 / 612 = 1552.9,
  // rounded to 1553 pixels.
  const int height = static_cast<int>(std::lround(h * kWidth / w));
  for (auto _ : state) {
    FPDF_BITMAP bitmap = library.FPDFBitmap_CreateEx(kWidth, height, FPDFBitmap_BGRA, nullptr, 0);
    // Drawing blends onto what the bitmap already holds, so the white ground has to be laid first.
    library.FPDFBitmap_FillRect(bitmap, 0, 0, kWidth, height, 0xFFFFFFFF);
    library.FPDF_RenderPageBitmap(bitmap, page->get(), 0, 0, kWidth, height, 0, 0x11);
    benchmark::DoNotOptimize(library.FPDFBitmap_GetBuffer(bitmap));
    library.FPDFBitmap_Destroy(bitmap);
  }
}

// mutool draw -r at the resolution that gives the same width, PNG output; the time is the one
// mutool reports for the page (without its start-up and the file's opening).
void mutool_draw(benchmark::State& state, fs::path file, std::uint32_t page, float page_width, fs::path out) {
  // A point is 1/72 inch: a page 612 points wide needs 1200 * 72 / 612 = 141.1765 dpi to come out
  // 1200 pixels wide.
  const double dpi = kWidth * 72.0 / page_width;
  char command[2048];
  // The quotes let paths contain spaces, and 2>&1 joins what mutool prints on standard error to
  // its standard output.
  std::snprintf(command, sizeof command, "mutool draw -s t -q -r %.4f -o '%s' '%s' %u 2>&1", dpi,
                out.c_str(), file.c_str(), page + 1);
  testing::time_mutool(state, command);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_state.library = bind_library();
  if (g_state.library == nullptr) {
    std::fprintf(stderr, "the PDF library at %s does not load\n", FOLVANE_PDFIUM_PATH);
    return 1;
  }
  g_state.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  // The process id keeps two runs at the same time from writing to one file; within a run the
  // mutool benchmarks overwrite it in turn.
  const fs::path out = fs::temp_directory_path() / ("folvane-bench-" + std::to_string(getpid()) + ".png");
  int n = 0;
  for (const BenchPage& bench : kPages) {
    const fs::path file = fs::path(FOLVANE_CORPUS_DIR) / bench.file;
    // Numbered by list entry and not by file, so a file listed for several pages is opened once
    // for each under its own id. An entry that does not open is passed over and leaves a gap in
    // the numbers.
    const std::string id = "pdf_" + std::to_string(++n);
    if (!open_document(g_state, id, file, std::nullopt)) continue;
    auto page = load_document_page(*g_state.library, g_state.documents.at(id).pdf.handle(), bench.page);
    if (!page) continue;
    // This loaded page serves only to read the width for mutool's resolution; it is let go at the
    // end of the loop's turn.
    const float page_width = g_state.library->FPDF_GetPageWidthF(page->get());
    const std::string name = fs::path(bench.file).stem().string() + "/p" + std::to_string(bench.page + 1);
    benchmark::RegisterBenchmark(("library_render/" + name).c_str(), library_render, id, bench.page)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pdf_render/" + name).c_str(), pdf_render, id, bench.page)
        ->Unit(benchmark::kMillisecond);
    // Manual time takes the figure handed over by time_mutool instead of the clock around the
    // command, and the fixed count means five runs for each page.
    benchmark::RegisterBenchmark(("mutool_draw/" + name).c_str(), mutool_draw, file, bench.page, page_width, out)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  // The error_code form does not throw if the removal fails.
  fs::remove(out, ignored);
  // Releases the documents while the library binding is still alive, instead of leaving them to
  // the destruction of globals.
  g_state.documents.clear();
  return 0;
}
