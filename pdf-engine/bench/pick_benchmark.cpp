// pdf_pick on corpus pages: a click on a word and a box over the middle third of the page,
// through the engine's pick (page load, runs, lines, font facts), beside mutool's structured-text
// extraction of the same page (the time mutool reports). The goal is every pick under 20 ms.
//
// pick_every_page clicks every line of every page of the corpus and of the producer PDFs the
// build makes (and drags the middle-third box on each page): each pick timed three times, its
// median kept, in processor time and in wall time (which the load of a shared machine swells).
// It prints each page's median and slowest pick, slowest first, and reports the slowest of all.
//
//   build/bench/pick_benchmark [--benchmark_filter=...] [--library PATH]
//
// --library: another build's PDF library (say, the one before a change), in place of the one
// built beside this program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"
#include "bench/bench_timing.hpp"
#include "bench/mutool_timing.hpp"
#include "text/pick.hpp"
#include "text/text_lines.hpp"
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
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 30},  // among the slowest picks of pick_every_page
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 60},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 95},  // among the slowest picks of pick_every_page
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

// The calling thread's processor time in milliseconds: what a pick costs whatever else the
// machine runs.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct PickTime {
  double wall = 0, cpu = 0;  // milliseconds, each the median of three picks
};

PickTime pick_time(const std::string& id, std::uint32_t page, const app_core::Area& area) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_ms();
    auto picked = pick(g_state, id, page, area);
    benchmark::DoNotOptimize(picked);
    cpu.push_back(thread_cpu_ms() - cpu_start);
    wall.push_back(testing::milliseconds_since(start));
  }
  return {testing::median(wall), testing::median(cpu)};
}

struct PageTimes {
  std::string page;
  std::size_t picks = 0;
  PickTime median, worst;  // of the page's picks, wall and processor time each on its own
  std::string worst_at;    // the line of the slowest pick by processor time, or "box"
};

// The text's first `bytes` bytes or fewer, never cut inside a character.
std::string text_start(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Corpus files locked with a password, and the password its README gives.
const std::map<std::string, std::string> kPasswords = {{"libreoffice-writer-password.pdf", "openpassword"}};

// Every line of every upright page of the file clicked on its first run's middle, and the page's
// middle third dragged over.
void time_file(const fs::path& file, const std::string& name, std::vector<PageTimes>& pages) {
  const std::string id = "every_" + std::to_string(pages.size()) + "_" + name;
  std::optional<std::string> password;
  if (auto known = kPasswords.find(file.filename().string()); known != kPasswords.end()) password = known->second;
  if (auto opened = open_document(g_state, id, file, password); !opened) {
    std::printf("  %s does not open, not timed: %s\n", name.c_str(), error_text(opened.error()).c_str());
    return;
  }
  const PdfiumCalls& library = *g_state.library;
  const int count = library.FPDF_GetPageCount(g_state.documents.at(id).pdf.handle());
  for (int index = 0; index < count; ++index) {
    const auto number = static_cast<std::uint32_t>(index);
    std::vector<std::pair<app_core::Area, std::string>> areas;
    {
      auto page = load_document_page(library, g_state.documents.at(id).pdf.handle(), number);
      if (!page || library.FPDFPage_GetRotation(page->get()) != 0) continue;  // a pick refuses turned pages
      float left = 0, bottom = 0, right = 0, top = 0;
      if (!library.FPDFPage_GetCropBox(page->get(), &left, &bottom, &right, &top))
        library.FPDFPage_GetMediaBox(page->get(), &left, &bottom, &right, &top);
      for (const TextLine& line : group_runs_into_lines(collect_text_runs(library, page->get()))) {
        const TextRun& run = line.runs.front();
        areas.emplace_back(app_core::PointArea{(run.box.left + run.box.right) / 2 - left,
                                               (run.box.bottom + run.box.top) / 2 - bottom},
                           text_start(line.text, 30));
      }
      const float height = top - bottom;
      areas.emplace_back(app_core::RectArea{app_core::Rect{0, height / 3, right - left, 2 * height / 3}}, "box");
    }
    PageTimes times;
    times.page = name + " p" + std::to_string(index + 1);
    std::vector<double> wall, cpu;
    for (const auto& [area, where] : areas) {
      const PickTime t = pick_time(id, number, area);
      wall.push_back(t.wall);
      cpu.push_back(t.cpu);
      times.worst.wall = std::max(times.worst.wall, t.wall);
      if (t.cpu > times.worst.cpu) times.worst.cpu = t.cpu, times.worst_at = where;
    }
    times.picks = areas.size();
    times.median = {testing::median(wall), testing::median(cpu)};
    pages.push_back(std::move(times));
  }
  g_state.documents.erase(id);
}

void pick_every_page(benchmark::State& state) {
  std::set<fs::path> files;
  for (const char* folder : {FOLVANE_CORPUS_DIR, FOLVANE_PRODUCER_PDF_DIR}) {
    if (!fs::is_directory(folder)) {
      state.SkipWithError((std::string(folder) + " is missing (the producer_pdfs target makes the producer PDFs)").c_str());
      return;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (entry.path().extension() == ".pdf") files.insert(entry.path());
  }
  std::vector<PageTimes> pages;
  for (auto _ : state) {
    pages.clear();
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& file : files)
      time_file(file, fs::relative(file, file.parent_path().parent_path()).string(), pages);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(pages.begin(), pages.end(),
            [](const PageTimes& a, const PageTimes& b) { return a.worst.cpu > b.worst.cpu; });
  std::size_t picks = 0;
  double slowest_wall = 0;
  std::printf("%-62s %5s %23s %23s  %s\n", "page (slowest first)", "picks", "median ms: cpu / wall",
              "slowest ms: cpu / wall", "slowest pick at");
  for (const PageTimes& page : pages) {
    picks += page.picks;
    slowest_wall = std::max(slowest_wall, page.worst.wall);
    std::printf("%-62s %5zu %13.2f / %7.2f %13.2f / %7.2f  %s\n", page.page.c_str(), page.picks, page.median.cpu,
                page.median.wall, page.worst.cpu, page.worst.wall, page.worst_at.c_str());
  }
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["picks"] = static_cast<double>(picks);
  state.counters["slowest_cpu_ms"] = pages.empty() ? 0 : pages.front().worst.cpu;
  state.counters["slowest_wall_ms"] = slowest_wall;
  state.SetLabel(pages.empty() ? "" : "slowest: " + pages.front().page);
}

void mutool_stext(benchmark::State& state, fs::path file, std::uint32_t page) {
  testing::time_mutool(state, "mutool draw -s t -q -F stext -o /dev/null '" + file.string() + "' " +
                                  std::to_string(page + 1) + " 2>&1");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  fs::path library = FOLVANE_PDFIUM_PATH;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--library") library = argv[i + 1];
  if (auto bound = bind_pdfium(library); !bound) {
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
  benchmark::RegisterBenchmark("pick_every_page", pick_every_page)
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime()
      ->Iterations(1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_state.documents.clear();
  return 0;
}
