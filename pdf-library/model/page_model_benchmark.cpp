// Parse and content-writing times of the page-object model over every page of the corpus.
// Prints the median per page first, then Google Benchmark's figures per file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model/page_model.hpp"
#include "model/test_support.hpp"

namespace {

using namespace folvane_pdf::model;

// Loads every PDF under the corpus directory, then measures parsing and content writing in two
// ways. The first pass times each page by hand and prints medians and the largest page; the second
// registers one Google Benchmark per file. Both open documents from the bytes held in this struct,
// so reading from disk is not part of any figure.
struct CorpusFile {
  std::string name;
  std::string bytes;
  const char* password;
};

std::vector<CorpusFile> load_corpus() {
  std::vector<CorpusFile> files;
  std::error_code ec;
  // With `ec` a directory that cannot be opened gives an empty list instead of an exception.
  for (auto& entry : std::filesystem::recursive_directory_iterator(FOLVANE_CORPUS_DIR, ec)) {
    if (entry.path().extension() != ".pdf") continue;
    std::string name = std::filesystem::relative(entry.path(), FOLVANE_CORPUS_DIR).string();
    // The whole relative path is searched, so a folder name can select the password too.
    files.push_back({name, testing::read_file(entry.path().string()),
                     name.find("password") != std::string::npos ? "openpassword" : nullptr});
  }
  // Directory order is unspecified; sorting keeps the order the same from run to run.
  std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.name < b.name; });
  return files;
}

// Takes a copy so that sorting leaves the caller's order alone. For an even count it returns the
// upper middle value: 1, 2, 3, 4 gives 3.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Best of five runs of each page's parse and write, in milliseconds.
void print_medians(const std::vector<CorpusFile>& files) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  std::vector<double> parse_ms, write_ms;
  size_t largest = 0;
  double largest_parse = 0, largest_write = 0;
  for (const CorpusFile& file : files) {
    pdf_document* doc = testing::open_pdf(ctx, file.bytes, file.password);
    if (!doc) continue;
    int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
      pdf_obj* page = pdf_lookup_page_obj(ctx, doc, i);
      // 1e9 marks a page with no finished run; such a page is left out of the medians below.
      double best_parse = 1e9, best_write = 1e9;
      size_t objects = 0;
      for (int run = 0; run < 5; ++run) {
        auto t0 = std::chrono::steady_clock::now();
        std::string error;
        auto model = PageModel::parse(ctx, doc, page, &error);
        auto t1 = std::chrono::steady_clock::now();
        if (!model) break;
        std::string text = model->content_text();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(text);
        objects = model->objects.size();
        // The two minimums are taken separately and may come from different runs. Destroying the
        // model falls after t2 and is in neither.
        best_parse = std::min(best_parse, std::chrono::duration<double, std::milli>(t1 - t0).count());
        best_write = std::min(best_write, std::chrono::duration<double, std::milli>(t2 - t1).count());
      }
      if (best_parse == 1e9) continue;
      parse_ms.push_back(best_parse);
      write_ms.push_back(best_write);
      if (objects > largest) {
        largest = objects;
        largest_parse = best_parse;
        largest_write = best_write;
      }
    }
    pdf_drop_document(ctx, doc);
  }
  std::printf("pages: %zu  median parse: %.3f ms  median write: %.3f ms\n", parse_ms.size(),
              median(parse_ms), median(write_ms));
  std::printf("largest page: %zu objects, parse %.3f ms, write %.3f ms\n", largest, largest_parse,
              largest_write);
}

// Opening the document stays outside the timed loop. One iteration handles all pages of the file,
// and here destroying each model is timed as well.
void parse_and_write_file(benchmark::State& state, const CorpusFile* file) {
  testing::TestContext test;
  fz_context* ctx = test.ctx();
  pdf_document* doc = testing::open_pdf(ctx, file->bytes, file->password);
  if (!doc) {
    state.SkipWithError("does not open");
    return;
  }
  int pages = pdf_count_pages(ctx, doc);
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) {
      std::string error;
      auto model = PageModel::parse(ctx, doc, pdf_lookup_page_obj(ctx, doc, i), &error);
      if (model) benchmark::DoNotOptimize(model->content_text());
    }
  }
  // Turns the total into seconds per page: 10 pages at 50 ms an iteration give 0.005. Pages that
  // fail to parse still count in the divisor.
  state.counters["per_page"] = benchmark::Counter(
      pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  pdf_drop_document(ctx, doc);
}

}  // namespace

int main(int argc, char** argv) {
  // The registered benchmarks hold pointers to these elements, so the vector must not change
  // before they have run.
  static std::vector<CorpusFile> files = load_corpus();
  // Runs before the command line is read, so benchmark flags such as a filter do not affect it.
  print_medians(files);
  for (const CorpusFile& file : files)
    benchmark::RegisterBenchmark(("ParseAndWrite/" + file.name).c_str(), parse_and_write_file, &file)
        ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
