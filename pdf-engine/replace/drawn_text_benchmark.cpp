// Text drawn in letters of a scanned Letter page (a corpus page rendered at 300 dpi with light
// noise): the page's letters cut for the first replacement beside the `tesseract` command
// reading the same pixels (interleaved, medians and ratio), the second replacement's look-up,
// and laying out and composing one line against its length.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "fonts/unicode_text.hpp"
#include "ocr/ocr_test_pages.hpp"
#include "replace/letters_layout.hpp"
#include "replace/page_letters_store.hpp"

namespace pdf_engine::testing {
namespace {

// Prepares the input both sides of the comparison need, once: the corpus page becomes a scanned
// PDF, which is opened and rendered, and the rendering is written out as a grey image. The command
// then reads the page as this program rendered it, not a rendering of its own.
struct ScannedLetterPage {
  fs::path folder = fs::temp_directory_path() / "folvane-drawn-bench";
  fs::path scan;
  fs::path pgm;
  float scale = 4;

  ScannedLetterPage() {
    if (!pdfium_bound()) bind_pdfium(FOLVANE_PDFIUM_PATH);
    scan = scanned_pdf(fs::path(FOLVANE_CORPUS_DIR) / "021-pdfa/crazyones-pdfa.pdf", 1, 300, folder);
    EngineState state;
    state.library = &pdfium();
    Document& document = open_test_document(state, "pdf_1", scan, folder / "undo");
    const RegionPicture page = render_whole_page(document, 0, 4.0f);
    // The scale the rendering reports replaces the default and is kept, because the resolution
    // given to the command is worked out from it.
    scale = page.scale;
    pgm = folder / "page.pgm";
    std::ofstream out(pgm, std::ios::binary);
    // A binary greymap header: width, height and the largest value 255, followed by one byte a
    // pixel, row after row with no padding.
    out << "P5\n" << page.width << " " << page.height << "\n255\n";
    for (std::uint64_t i = 0; i < page.width * page.height; ++i) {
      // Pixels are four bytes with blue first, so indices 2, 1 and 0 hand red, green and blue to
      // the luminance; the fourth byte is ignored.
      const std::uint8_t* p = &page.pixels[i * 4];
      out.put(static_cast<char>(luminance(p[2], p[1], p[0])));
    }
  }
};

// Built on the first call and shared by both benchmarks. Each calls it before its loop, so the
// slow preparation is not measured.
ScannedLetterPage& scanned_page() {
  static ScannedLetterPage page;
  return page;
}

double milliseconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; an
// even count gives the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_PageLettersFirstAndSecondReplacement(benchmark::State& state) {
  ScannedLetterPage& page = scanned_page();
  // One thread for the command, and its output thrown away. The resolution is pixels a point times
  // 72, so a scale of 4 gives 288.
  const std::string command = "OMP_THREAD_LIMIT=1 tesseract " + quoted(page.pgm) + " - --dpi " +
                              std::to_string(static_cast<int>(page.scale * 72)) + " >/dev/null 2>&1";
  std::vector<double> first, second, theirs;
  double letters = 0;
  for (auto _ : state) {
    // A new engine and document each pass, so that the first look-up has the letters to cut and
    // the second can find them ready. Opening them falls outside the three stopwatch readings.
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
  // Below 1, cutting the letters is quicker than the command: 50 ms against 200 ms gives 0.25.
  state.counters["first_vs_command"] = median(first) / median(theirs);
  state.counters["letters"] = letters;
}
// With three passes each median is the middle sample. The library's own time covers a whole pass,
// opening and command included, so the counters hold the figures to compare.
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
  // The sentence has 53 code points, so 160 takes four copies (212) cut back to 160, while 10 and
  // 40 are cut from one.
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
    // Pieces less the missing characters, so 38 pieces with 5 missing count 33. The inputs never
    // change, so the last pass speaks for all.
    from_page = static_cast<double>(line->pieces.size() - line->missing.size());
  }
  state.counters["characters"] = static_cast<double>(text.size());
  state.counters["page_letters_used"] = from_page;
}
BENCHMARK(BM_LayOutAndComposeLine)->Arg(10)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pdf_engine::testing
BENCHMARK_MAIN();
