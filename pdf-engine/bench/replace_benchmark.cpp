// The time of one replacement on corpus pages: the first attempt accepted (a line changed in
// its own font, in place), and all three attempts run (the first two taken back because they
// are made to spoil the page, the third covering the line), each with its renderings before and
// after. pdftoppm drawing the same page at the same scale is timed beside them: one replacement
// renders the page twice.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "replace/edit_band.hpp"
#include "replace/page_glyphs.hpp"
#include "replace/replace_driver.hpp"
#include "editor/page_geometry.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"
#include "undo/change_protocol.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;

struct Line {
  const char* file;
};
// The first line of at least five letters of a pdfLaTeX, a LibreOffice, a two-column pdfLaTeX and a
// ReportLab page.
const Line kLines[] = {
    {"004-pdflatex-4-pages/pdflatex-4-pages.pdf"},
    {"002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf"},
    {"026-latex-multicolumn/multicolumn.pdf"},
    {"013-reportlab-overlay/reportlab-overlay.pdf"},
};

bool bind() {
  if (pdfium_bound()) return true;
  auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH);
  if (!bound) std::cerr << bound.error() << "\n";
  return bound.has_value();
}

// Opens the file and picks the line; none when nothing is there.
std::optional<app_core::Block> open_and_pick(EngineState& state, const Line& line) {
  state.library = &pdfium();
  state.documents.clear();
  if (!open_document(state, "pdf_1", fs::path(FOLVANE_CORPUS_DIR) / line.file, std::nullopt)) return std::nullopt;
  auto page = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
  if (!page) return std::nullopt;
  const PageGeometry g = page_geometry(pdfium(), page->get());
  for (const TextRun& run : collect_text_runs(pdfium(), page->get())) {
    if (run.text.size() < 5) continue;
    const float x = (run.box.left + run.box.right) / 2 - g.left, y = (run.box.bottom + run.box.top) / 2 - g.bottom;
    auto picked = pick(state, "pdf_1", 0, app_core::PointArea{x, y});
    if (picked && picked->block) return picked->block;
  }
  return std::nullopt;
}

// The line's own characters in another order: in the font, whatever font it is.
std::vector<std::string> turned_texts(const app_core::Block& block) {
  std::vector<std::string> texts;
  for (const auto& line : block.lines) texts.emplace_back(line.text.rbegin(), line.text.rend());
  return texts;
}

// Replaces the benchmark's line through `attempt` once per iteration, each undone untimed; the
// texts typed are the turned ones, or blanks (the line only taken away).
void time_replacements(benchmark::State& bench, const ReplaceAttempt& attempt, bool typed_blank = false) {
  if (!bind()) return bench.SkipWithError("the PDF library cannot be bound");
  EngineState state;
  const Line& line = kLines[bench.range(0)];
  auto block = open_and_pick(state, line);
  if (!block) return bench.SkipWithError("nothing picked");
  const auto texts = typed_blank ? std::vector<std::string>(block->lines.size(), " ") : turned_texts(*block);
  for (auto _ : bench) {
    auto reply = replace(state, "pdf_1", *block, texts, app_core::Align::Left, attempt);
    if (!reply) return bench.SkipWithError(error_text(reply.error()).c_str());
    bench.PauseTiming();
    undo_last_step(state, "pdf_1");
    block->version = state.documents.at("pdf_1").page_versions[0];
    bench.ResumeTiming();
  }
  bench.SetLabel(line.file);
}

void BM_ReplaceFirstAttempt(benchmark::State& bench) {
  const ReplaceAttempt real = default_replace_attempt();
  bool taken_back = false;
  auto first_only = [&](EngineState& s, AttemptRequest request) {
    taken_back = taken_back || request.strategy != ReplaceStrategy::InPlace;
    return real(s, std::move(request));
  };
  time_replacements(bench, first_only);
  if (taken_back) bench.SkipWithError("the first attempt was taken back");
}

void BM_ReplaceAllThreeAttempts(benchmark::State& bench) {
  const ReplaceAttempt real = default_replace_attempt();
  // The first two attempts rewrite the line with its turned text and also paint a square far from
  // it, so they are taken back; the third covers the line and sets nothing over it (the blank text
  // typed), which needs no installed font.
  auto spoiling = [&](EngineState& s, AttemptRequest request) -> EngineResult<app_core::EditReply> {
    if (request.strategy == ReplaceStrategy::Over) return real(s, std::move(request));
    request.texts = turned_texts(request.block);
    const uint32_t page = request.block.page;
    const float top = request.block.lines.front().rect.top;
    auto reply = real(s, std::move(request));
    if (!reply) return reply;
    auto loaded = load_document_page(pdfium(), s.documents.at("pdf_1").pdf.handle(), page);
    FPDF_PAGEOBJECT square = pdfium().FPDFPageObj_CreateNewPath(10, top > 400 ? 40 : 700);
    pdfium().FPDFPath_LineTo(square, 60, top > 400 ? 40 : 700);
    pdfium().FPDFPath_LineTo(square, 60, top > 400 ? 90 : 750);
    pdfium().FPDFPath_Close(square);
    pdfium().FPDFPath_SetDrawMode(square, FPDF_FILLMODE_WINDING, 0);
    pdfium().FPDFPage_InsertObject(loaded->get(), square);
    pdfium().FPDFPage_GenerateContent(loaded->get());
    return reply;
  };
  time_replacements(bench, spoiling, true);
}

// What the check after each attempt adds: the characters of the page inside the edited band, read
// once before the attempts and once after each attempt that passes the pixel count.
void BM_ReadPageGlyphs(benchmark::State& bench) {
  if (!bind()) return bench.SkipWithError("the PDF library cannot be bound");
  EngineState state;
  const Line& line = kLines[bench.range(0)];
  auto block = open_and_pick(state, line);
  if (!block) return bench.SkipWithError("nothing picked");
  const EditBand band = edit_band_for(*block, block->lines.size());
  for (auto _ : bench) {
    auto glyphs = document_page_glyphs(state, "pdf_1", 0, band);
    if (!glyphs) return bench.SkipWithError(error_text(glyphs.error()).c_str());
    benchmark::DoNotOptimize(glyphs->size());
  }
  bench.SetLabel(line.file);
}

// The peer: pdftoppm drawing the same page at 1.5 pixels a point (108 dpi), a whole command.
void BM_PdftoppmPage(benchmark::State& bench) {
  const Line& line = kLines[bench.range(0)];
  const std::string command = "pdftoppm -q -r 108 -f 1 -l 1 -png '" + (fs::path(FOLVANE_CORPUS_DIR) / line.file).string() +
                              "' /tmp/folvane-replace-bench-peer";
  for (auto _ : bench) {
    if (std::system(command.c_str()) != 0) return bench.SkipWithError("pdftoppm failed");
  }
  bench.SetLabel(line.file);
}

BENCHMARK(BM_ReplaceFirstAttempt)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllThreeAttempts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPageGlyphs)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftoppmPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine

BENCHMARK_MAIN();
