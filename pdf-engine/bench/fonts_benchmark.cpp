// What fonts cost: indexing the installed fonts (the fonts command) beside fc-list listing the
// same files, cutting a font down to one line's glyphs, and one pdf_add_text with a standard
// font and with an installed font subset and embedded, new to the document or grown.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "editor/add_text.hpp"
#include "editor/open_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/font_list.hpp"
#include "fonts/font_subset.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

const char kPolish[] = "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144";

bool bind() {
  if (pdfium_bound()) return true;
  auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH);
  if (!bound) std::cerr << bound.error() << "\n";
  return bound.has_value();
}

void BM_ScanSystemFonts(benchmark::State& bench) {
  size_t keys = 0;
  for (auto _ : bench) {
    FontIndex index = scan_system_fonts();
    keys = index.by_key.size();
    benchmark::DoNotOptimize(font_list(index));
  }
  bench.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_ScanSystemFonts)->Unit(benchmark::kMillisecond);

// The peer: fc-list printing every file with its full names, as a whole command.
void BM_FcList(benchmark::State& bench) {
  for (auto _ : bench) {
    if (std::system("fc-list : file fullname > /dev/null") != 0) return bench.SkipWithError("fc-list failed");
  }
}
BENCHMARK(BM_FcList)->Unit(benchmark::kMillisecond);

void BM_SubsetForOneLine(benchmark::State& bench) {
  std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
  FontBytes font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (font.empty()) return bench.SkipWithError("Liberation Sans is not installed");
  size_t size = 0;
  for (auto _ : bench) {
    SubsetResult subset = subset_font_for_text(font, U"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144");
    size = std::get<FontBytes>(subset).size();
  }
  bench.counters["subset_bytes"] = static_cast<double>(size);
  bench.counters["font_bytes"] = static_cast<double>(font.size());
}
BENCHMARK(BM_SubsetForOneLine)->Unit(benchmark::kMillisecond);

// One pdf_add_text, undone outside the timing (which also empties the document's font cache):
// in a standard font; in an installed font the document does not hold yet (cut, loaded); and in
// one it holds for other letters (found in the document again, cut for both and put in place).
// On the one-page test document and on a 117-page thesis of 3,700 objects (the search through them).
void BM_AddText(benchmark::State& bench) {
  if (!bind()) return bench.SkipWithError("the PDF library cannot be bound");
  EngineState state;
  state.library = &pdfium();
  const char* file = bench.range(1) == 0 ? "001-trivial/minimal-document.pdf" : "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf";
  auto opened = open_document(state, "pdf_1", fs::path(FOLVANE_CORPUS_DIR) / file, std::nullopt);
  if (!opened) return bench.SkipWithError(error_text(opened.error()).c_str());
  engine_font_index(state);
  app_core::NewText text;
  text.x = 100;
  text.y = 600;
  text.size = 14;
  text.color = "#000000";
  text.family = "Helvetica";
  text.text = bench.range(0) == 0 ? "Invoice 2024" : kPolish;
  if (bench.range(0) == 2) {
    app_core::NewText earlier = text;
    earlier.text = "\u0141\u00F3d\u017A";
    if (!add_text(state, "pdf_1", 0, earlier)) return bench.SkipWithError("the first line could not be added");
  }
  for (auto _ : bench) {
    auto reply = add_text(state, "pdf_1", 0, text);
    if (!reply) return bench.SkipWithError(error_text(reply.error()).c_str());
    bench.PauseTiming();
    auto undone = undo_last_step(state, "pdf_1");
    bench.ResumeTiming();
    if (!undone) return bench.SkipWithError(error_text(undone.error()).c_str());
  }
  const char* labels[] = {"standard font", "installed font, subset", "installed font, subset grown"};
  bench.SetLabel(std::string(labels[bench.range(0)]) + (bench.range(1) == 0 ? "" : ", 117 pages"));
}
BENCHMARK(BM_AddText)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine

BENCHMARK_MAIN();
