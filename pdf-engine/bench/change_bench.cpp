// The cost of one change (snapshot, a mark, content generation, undo step) and of one undo,
// against document size: a one-page corpus document and a hundred pages made from the corpus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>

#include "editor/marks.hpp"
#include "editor/open_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/change_protocol.hpp"
#include "undo/snapshot.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

const fs::path corpus_dir = FOLVANE_CORPUS_DIR;

// Opens the one-page document, or a hundred pages: the four-page corpus document 25 times.
Document& open_sized(EngineState& state, int pages) {
  state.library = &pdfium();
  auto opened = open_document(state, "pdf_1", corpus_dir / "001-trivial/minimal-document.pdf", std::nullopt);
  if (!opened) throw std::runtime_error(error_text(opened.error()));
  Document& doc = state.documents.at("pdf_1");
  if (pages > 1) {
    auto bytes = read_whole_file(corpus_dir / "004-pdflatex-4-pages/pdflatex-4-pages.pdf");
    auto four = load_pdf_document(pdfium(), std::move(bytes).value(), std::nullopt);
    int indices[4] = {0, 1, 2, 3};
    while (pdfium().FPDF_GetPageCount(doc.pdf.handle()) < pages) {
      pdfium().FPDF_ImportPagesByIndex(doc.pdf.handle(), four->handle(), indices, 4,
                                       pdfium().FPDF_GetPageCount(doc.pdf.handle()));
    }
    pdfium().FPDFPage_Delete(doc.pdf.handle(), 0);
    while (pdfium().FPDF_GetPageCount(doc.pdf.handle()) > pages) pdfium().FPDFPage_Delete(doc.pdf.handle(), 0);
    // Reload from its own bytes so the benchmark starts from a plain saved file.
    auto snapshot = take_snapshot(doc.pdf.handle());
    replace_document_bytes(state.documents, "pdf_1", std::move(snapshot).value());
    doc.page_versions.assign(static_cast<size_t>(pages), 0);
  }
  return doc;
}

bool bind() {
  if (pdfium_bound()) return true;
  auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH);
  if (!bound) std::cerr << bound.error() << "\n";
  return bound.has_value();
}

void BM_OneChange(benchmark::State& bench) {
  if (!bind()) return bench.SkipWithError("the PDF library cannot be bound");
  EngineState state;
  Document& doc = open_sized(state, static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    auto reply = add_mark(state, "pdf_1", app_core::Placement{0, app_core::Rect{50, 100, 58, 700}},
                          app_core::HighlightMark{"#ffe066"});
    if (!reply) return bench.SkipWithError(error_text(reply.error()).c_str());
    // Undo outside the timing so every change meets the same document, not a growing page.
    bench.PauseTiming();
    auto undone = undo_last_step(state, "pdf_1");
    bench.ResumeTiming();
    if (!undone) return bench.SkipWithError(error_text(undone.error()).c_str());
  }
  auto snapshot = take_snapshot(doc.pdf.handle());
  if (snapshot) bench.counters["snapshot_bytes"] = static_cast<double>(snapshot->size());
}
BENCHMARK(BM_OneChange)->Arg(1)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& bench) {
  if (!bind()) return bench.SkipWithError("the PDF library cannot be bound");
  EngineState state;
  open_sized(state, static_cast<int>(bench.range(0)));
  for (auto _ : bench) {
    bench.PauseTiming();
    auto reply = add_mark(state, "pdf_1", app_core::Placement{0, app_core::Rect{50, 100, 60, 700}},
                          app_core::CoverMark{"#ffffff"});
    bench.ResumeTiming();
    if (!reply) return bench.SkipWithError(error_text(reply.error()).c_str());
    auto undone = undo_last_step(state, "pdf_1");
    if (!undone) return bench.SkipWithError(error_text(undone.error()).c_str());
  }
}
BENCHMARK(BM_Undo)->Arg(1)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine

BENCHMARK_MAIN();
