// Saving a 20-page document as pictures at 150 dpi: export_pictures (what pdf_export_pictures
// runs) as PNG and as JPEG, beside pdftoppm -r 150 writing the same pages. The document is put
// together from corpus pages with qpdf when the benchmark starts.
//
//   build/bench/export_benchmark [--benchmark_filter=...]
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/open_document.hpp"
#include "operations/engine_operations.hpp"
#include "engine/pdfium_binding.hpp"
#include "pictures/picture_export.hpp"
#include "testing/temp_folder.hpp"

// POSIX leaves the declaration of environ to the program. run() passes it on, so a child works in
// this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace pdf_engine;

// The pdftoppm arguments and the benchmark names spell out 150 on their own, so a change here has
// to be made there too or the two sides no longer draw pictures of the same size.
constexpr float kDpi = 150;

// Text, figures, photographs, a CMYK picture, right-to-left text and columns: 20 pages in all.
const std::vector<std::string> kPages = {
    "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", "1-10",
    "004-pdflatex-4-pages/pdflatex-4-pages.pdf", "1-4",
    "003-pdflatex-image/pdflatex-image.pdf", "1",
    "007-imagemagick-images/imagemagick-images.pdf", "1",
    "011-google-doc-document/google-doc-document.pdf", "1",
    "015-arabic/habibi.pdf", "1",
    "023-cmyk-image/cmyk-image.pdf", "1",
    "026-latex-multicolumn/multicolumn.pdf", "1",
};

// Runs a program and waits for it; false when it cannot start or does not succeed.
bool run(std::vector<std::string> arguments) {
  // These pointers lead into the strings of `arguments`, which is taken by value so that they are
  // writable and stay in place until the child has started. The closing null pointer marks the end
  // of the list for posix_spawnp.
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code, so WIFEXITED is asked first and such an end counts
  // as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reads kPages in twos, a file and then its page range, so an entry needs both strings. The ranges
// add up to 10 + 4 + 6 single pages = 20, the number that export_with_engine checks and both
// benchmarks report.
bool make_document(const fs::path& out) {
  std::vector<std::string> arguments = {"qpdf", "--empty", "--pages"};
  for (std::size_t i = 0; i < kPages.size(); i += 2) {
    arguments.push_back((fs::path(FOLVANE_CORPUS_DIR) / kPages[i]).string());
    arguments.push_back(kPages[i + 1]);
  }
  arguments.push_back("--");
  arguments.push_back(out.string());
  return run(arguments);
}

// Benchmark functions receive only their registered arguments, so main fills these three before it
// runs them.
EngineState g_state;
fs::path g_document;
fs::path g_out;

void export_with_engine(benchmark::State& state, const std::string& format) {
  Document& document = g_state.documents.at("pdf_1");
  for (auto _ : state) {
    auto written = export_pictures(*g_state.library, document, format, kDpi, g_out / ("doc." + format), g_out);
    // An export with fewer or more pictures than pages would give a time that cannot be set beside
    // pdftoppm's, so it ends the benchmark as an error.
    if (!written || written->size() != 20) {
      state.SkipWithError(written ? "not 20 pictures" : error_text(written.error()).c_str());
      return;
    }
  }
  state.counters["pages"] = 20;
}

// Each iteration starts a new process that opens the file again, while export_with_engine works on
// a document that is already open. The format becomes the option itself, "-png" or "-jpeg", hence
// "jpeg" here and "jpg" there.
void export_with_pdftoppm(benchmark::State& state, const std::string& format) {
  const std::vector<std::string> arguments = {"pdftoppm", "-r", "150", "-" + format, g_document.string(),
                                              (g_out / "poppler").string()};
  for (auto _ : state) {
    if (!run(arguments)) {
      state.SkipWithError("pdftoppm failed or is not installed");
      return;
    }
  }
  state.counters["pages"] = 20;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH); !bound) {
    std::fprintf(stderr, "the PDF library does not bind: %s\n", bound.error().c_str());
    return 1;
  }
  testing::TempFolder folder;
  g_document = folder / "twenty.pdf";
  g_out = folder / "pictures";
  fs::create_directories(g_out);
  if (!make_document(g_document)) {
    std::fprintf(stderr, "qpdf could not put the 20-page document together\n");
    return 1;
  }
  // pdfium() is taken only after bind_pdfium has succeeded, and the state gets its library and
  // operations before the document is opened with it.
  g_state.library = &pdfium();
  g_state.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  if (auto opened = open_document(g_state, "pdf_1", g_document, std::nullopt); !opened) {
    std::fprintf(stderr, "%s\n", error_text(opened.error()).c_str());
    return 1;
  }
  for (const char* format : {"png", "jpg"}) {
    benchmark::RegisterBenchmark((std::string("export_pictures/20_pages_150dpi/") + format).c_str(),
                                 export_with_engine, std::string(format))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  for (const char* format : {"png", "jpeg"}) {
    // Real time is what counts here: pdftoppm's work happens in a child process, and the processor
    // time of this one would leave it out.
    benchmark::RegisterBenchmark((std::string("pdftoppm/20_pages_150dpi/") + format).c_str(),
                                 export_with_pdftoppm, std::string(format))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The document is let go while `folder`, which holds its file, still exists; left to the
  // global's own destruction, it would outlive the folder.
  g_state.documents.clear();
  return 0;
}
