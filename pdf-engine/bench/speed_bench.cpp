// The engine's speed beside mutool and pdftoppm, command by command through the real
// dispatcher and engine thread, printed as tables (medians of interleaved runs):
//
//   build/bench/engine_speed_bench [sizes] [render] [parallel] [memory] [--runs N] [--library PATH]
//
// --library: another build's PDF library (say, the one before a change), in place of the one
// built beside this program.
// sizes:    open, add a mark, undo and save on generated 1-, 100-, 1,000- and 5,000-page
//           documents, and `mutool clean` of the same file (whole process).
// render:   `pdf_render` at 1,200 px of corpus pages beside `mutool draw` (the time mutool
//           reports, without its start-up) and `pdftoppm` (whole process).
// parallel: eight `pdf_render` at once beside eight `mutool draw` processes at once.
// memory:   resident memory at the start, with every document open, and after closing them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/app_core.hpp"
#include "core/dispatcher.hpp"
#include "records/json_parse.hpp"
#include "records/json_write.hpp"
#include "bench/bench_timing.hpp"

// POSIX leaves it to the program to declare environ, and it has to stay outside the unnamed
// namespace below, where the name would mean a different variable with internal linkage.
// posix_spawnp needs it because it takes the child's environment as an argument.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Pixel width of the renders. render() passes it on and derives mutool's dpi from it; parallel()
// and memory() write 1200 directly in their JSON while parallel() still takes its dpi from here,
// so the values have to be changed together.
constexpr int kRenderWidth = 1200;
// The folder comes from the build as a macro; the names in kPages are relative to it.
const fs::path kCorpus = FOLVANE_CORPUS_DIR;

using pdf_engine::testing::median;

// Clock is steady, so an adjustment of the system time during a run cannot bend a measurement.
double elapsed_ms(Clock::time_point since) { return pdf_engine::testing::milliseconds_since(since); }

// The result carries its own quotes and escapes, so callers splice it into a command without
// adding any: pdf_1 becomes "pdf_1", and a path holding a quote or backslash still makes valid
// JSON.
std::string json_text(const std::string& text) { return app_core::write_json(app_core::JsonValue(text)); }

// Arguments that do not parse are replaced by a default value and dispatched all the same, so a
// mistake in a hand-built string shows up as the command's own error.
app_core::Reply call(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  auto parsed = app_core::parse_json(args);
  return app_core::dispatch_command(core, cmd, parsed ? std::move(*parsed) : app_core::JsonValue());
}

// Dispatches and fails loudly: a benchmark of a failing command measures nothing.
app_core::Reply must(app_core::AppCore& core, std::string_view cmd, const std::string& args) {
  app_core::Reply reply = call(core, cmd, args);
  if (reply.is_error()) {
    // A string_view need not end in a zero byte, so its length is passed along with the pointer.
    std::fprintf(stderr, "%.*s failed: %s\n", static_cast<int>(cmd.size()), cmd.data(),
                 reply.error_sentence().c_str());
    std::exit(1);
  }
  return reply;
}

// The id of the document an open reply describes.
std::string opened_id(const app_core::Reply& reply) {
  // The reply is searched as text, not walked as a value. This relies on the writer putting no
  // space after the colon and on the document's id being the first "id" in the reply.
  const std::string text = app_core::write_json(reply.json_value());
  // The match holds iterators into text, which is why text is a named string outside the lambda
  // and outlives it. The lambda only serves to make the result const.
  const std::smatch found = [&] {
    std::smatch m;
    std::regex_search(text, m, std::regex("\"id\":\"([^\"]+)\""));
    return m;
  }();
  // A successful match has two entries, the whole and the captured id; a failed one has none,
  // which gives an empty id.
  return found.size() > 1 ? found[1].str() : std::string();
}

// Runs a command without a shell, its output thrown away; the wall time of the whole process.
double run_process_ms(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  // The pointers lead into argv's own strings, so argv has to stay alive and unchanged until the
  // spawn. The spawn call wants char* but does not write through them.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both output descriptors are redirected in the child only, so the tool's messages cannot land
  // in the middle of the printed tables.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn, so loading the program and its start-up count as part of
  // the time.
  const auto start = Clock::now();
  pid_t pid = 0;
  // The program is looked up on PATH. A negative time stands for one that could not be started,
  // and callers record it like any other, so -1.0 in a column points to a missing tool.
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  // Waiting for this pid and not for just any child matters in parallel(), where eight threads
  // each wait for their own process.
  waitpid(pid, &status, 0);
  const double ms = elapsed_ms(start);
  posix_spawn_file_actions_destroy(&actions);
  return ms;
}

// What a command prints on its standard output and error.
std::string process_output(const std::string& command) {
  std::string text;
  // The command goes through a shell, so callers put paths in single quotes. Joining the two
  // streams lets the callers' patterns find their text on either one.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return text;
  // A line longer than 511 characters arrives in several pieces, which the appending joins up
  // again.
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
  pclose(pipe);
  return text;
}

// The second number in statm is the resident size in pages, so it is multiplied by the page size:
// 25,600 pages of 4,096 bytes are 100 MiB. If the file cannot be read the answer is 0.
double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A plain document of `pages` text pages in one flat page tree, compressed content streams and
// one shared font: the shape of a long report.
void write_generated_pdf(const fs::path& path, int pages) {
  // The second line is a comment of four bytes above 127, the customary sign to other programs
  // that a PDF holds binary data.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  // Byte offset of each object, indexed by object number. Entry 0 stays unused, since object 0 is
  // the free entry that the table writes by itself.
  std::vector<size_t> offsets;
  // Has to be called right before the object's body is appended, because the current length of out
  // is recorded as the place where the object starts.
  auto begin_object = [&](int number) {
    if (static_cast<size_t>(number) >= offsets.size()) offsets.resize(static_cast<size_t>(number) + 1, 0);
    offsets[static_cast<size_t>(number)] = out.size();
    out += std::to_string(number) + " 0 obj\n";
  };
  // 1: catalog, 2: pages, 3: font; page k: 4 + 2k, its content 5 + 2k.
  begin_object(1);
  out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin_object(2);
  out += "<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [";
  // Page and content objects alternate after the font: page k = 2 is object 8 and its content
  // object 9. The loop further down has to use the same numbering.
  for (int k = 0; k < pages; ++k) out += std::to_string(4 + 2 * k) + " 0 R ";
  out += "] >>\nendobj\n";
  begin_object(3);
  out += "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n";
  for (int k = 0; k < pages; ++k) {
    begin_object(4 + 2 * k);
    out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
           std::to_string(5 + 2 * k) + " 0 R >>\nendobj\n";
    // TL sets a line step of 14 points, and the ' operator moves down one step before it shows its
    // text. The forty lines therefore run from 726 down to 740 - 40 * 14 = 180, all within the
    // 792-point page.
    std::string content = "BT /F1 11 Tf 72 740 Td 14 TL\n";
    for (int line = 0; line < 40; ++line) {
      content += "(Page " + std::to_string(k + 1) + ", line " + std::to_string(line + 1) +
                 ": the quick brown fox jumps over the lazy dog.) '\n";
    }
    content += "ET\n";
    // compressBound gives the worst case, so the buffer is large enough even for text that does
    // not shrink. compress2 then overwrites packed_size with the length it really used.
    uLongf packed_size = compressBound(content.size());
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
              reinterpret_cast<const Bytef*>(content.data()), content.size(), Z_DEFAULT_COMPRESSION);
    // Cuts off the unused tail; otherwise the zero bytes behind the data would be written into the
    // stream and counted in /Length.
    packed.resize(packed_size);
    begin_object(5 + 2 * k);
    // /Length counts the compressed bytes alone; the line break before endstream is not part of
    // it.
    out += "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
           "\nendstream\nendobj\n";
  }
  // Taken before the table is appended, because startxref has to give the offset of the word xref
  // itself.
  const size_t xref = out.size();
  // The count includes object 0, so it is one more than the highest number: a one-page document
  // has objects 1 to 5 and a table of 6 entries.
  out += "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t n = 1; n < offsets.size(); ++n) {
    // Readers find an entry by multiplying its number by 20, so each has to be exactly 20 bytes:
    // ten digits, a space, five digits, a space, the letter, and the space and line break that end
    // it.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << out;
}

// The file is made once and then reused, also by later runs of the program, since the work folder
// is kept. After a change to write_generated_pdf the old files have to be deleted for it to take
// effect.
fs::path generated_pdf(const fs::path& folder, int pages) {
  const fs::path path = folder / ("pages-" + std::to_string(pages) + ".pdf");
  if (!fs::exists(path)) write_generated_pdf(path, pages);
  return path;
}

// What the parts share: one engine for the whole program, a folder for generated documents and the
// tools' output, and the number of runs, which main keeps at 1 or more so that each median has a
// sample.
struct Bench {
  std::shared_ptr<app_core::AppCore> core;
  fs::path work;
  int runs = 5;
};

// Each run opens the file afresh, takes it through all the steps and closes it, then runs mutool
// on the same file. Alternating the two spreads a slow spell of the machine over both sides.
void sizes(Bench& bench) {
  std::printf("\n## Cost against page count (ms, medians of %d interleaved runs)\n\n", bench.runs);
  std::printf("| pages | open | add a mark | a second mark | undo | save | mutool clean | save / clean |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  for (int pages : {1, 100, 1000, 5000}) {
    const fs::path file = generated_pdf(bench.work, pages);
    const fs::path saved = bench.work / "saved.pdf";
    const fs::path cleaned = bench.work / "cleaned.pdf";
    std::vector<double> open, mark, second, undo, save, clean, ratio;
    for (int run = 0; run < bench.runs; ++run) {
      // One variable is restarted before each step. The time covers building and parsing the
      // command's JSON as well as the engine's work, but not reading the id out of the reply.
      auto start = Clock::now();
      const app_core::Reply opened = must(*bench.core, "pdf_open", "{\"path\":" + json_text(file.string()) + "}");
      open.push_back(elapsed_ms(start));
      const std::string id = json_text(opened_id(opened));
      start = Clock::now();
      must(*bench.core, "pdf_add_mark",
           "{\"id\":" + id + R"(,"at":{"page":0,"rect":{"left":50,"bottom":100,"right":300,"top":140}},"mark":{"kind":"highlight","color":"#ffe066"}})");
      mark.push_back(elapsed_ms(start));
      // The first change after opening finds the document as its file; the second does not.
      start = Clock::now();
      must(*bench.core, "pdf_add_mark",
           "{\"id\":" + id + R"(,"at":{"page":0,"rect":{"left":50,"bottom":100,"right":300,"top":140}},"mark":{"kind":"cover","color":"#ffffff"}})");
      second.push_back(elapsed_ms(start));
      start = Clock::now();
      must(*bench.core, "pdf_undo", "{\"id\":" + id + "}");
      undo.push_back(elapsed_ms(start));
      start = Clock::now();
      must(*bench.core, "pdf_save", "{\"id\":" + id + ",\"path\":" + json_text(saved.string()) + "}");
      save.push_back(elapsed_ms(start));
      // Closing is not timed. It has to come before the next run, so that the next open starts
      // from a document that is not already held.
      must(*bench.core, "pdf_close", "{\"id\":" + id + "}");
      // mutool reads the generated file and not the one just saved, so its input is the same in
      // each run.
      clean.push_back(run_process_ms({"mutool", "clean", file.string(), cleaned.string()}));
      // The ratio pairs times from the same run, and the table shows the median of these ratios,
      // which can differ from the ratio of the two medians beside it. A save of 30 ms against a
      // clean of 120 ms gives 0.25.
      ratio.push_back(save.back() / clean.back());
    }
    std::printf("| %d | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.2f |\n", pages, median(open), median(mark),
                median(second), median(undo), median(save), median(clean), median(ratio));
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file.
    std::fflush(stdout);
  }
}

// The page number is what the engine takes; the tools and the printed row count from 1, so they
// get it plus one.
struct CorpusPage {
  const char* file;
  int page;  // from 0
};

// render() opens and closes a document for each row. memory() uses only the file names and keeps
// them all open, so a file listed three times is open three times there.
const CorpusPage kPages[] = {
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

// Points across the page as mutool and pdftoppm see it: from mutool's own page listing.
double page_width_points(const fs::path& file, int page) {
  const std::string text = process_output("mutool pages '" + file.string() + "' " + std::to_string(page + 1));
  std::smatch found;
  // Takes whichever of the two boxes the listing names first and captures its left and right
  // edges. With no box found the page is taken as 612 points wide, which is US Letter.
  const std::regex box("<(?:CropBox|MediaBox) l=\"([-0-9.]+)\" b=\"[-0-9.]+\" r=\"([-0-9.]+)\"");
  if (!std::regex_search(text, found, box)) return 612;
  double width = std::stod(found[2].str()) - std::stod(found[1].str());
  // A quarter turn puts the page's height across the screen, so top minus bottom is used instead:
  // a 612 by 792 box turned by 90 gives 792. A half turn leaves the width as it is.
  if (std::regex_search(text, std::regex("<Rotate v=\"(90|270)\""))) {
    const std::regex height("<(?:CropBox|MediaBox) l=\"[-0-9.]+\" b=\"([-0-9.]+)\" r=\"[-0-9.]+\" t=\"([-0-9.]+)\"");
    if (std::regex_search(text, found, height)) width = std::stod(found[2].str()) - std::stod(found[1].str());
  }
  return width;
}

// mutool's own time for drawing one page to PNG, without its start-up.
double mutool_draw_ms(const fs::path& file, int page, double dpi, const fs::path& out) {
  char command[2048];
  std::snprintf(command, sizeof command, "mutool draw -s t -q -r %.4f -o '%s' '%s' %d", dpi, out.c_str(),
                file.c_str(), page + 1);
  const std::string text = process_output(command);
  std::smatch found;
  // Reads the first number followed by ms, in whole milliseconds, so " 35ms" gives 35. Output
  // without one, as when the page fails to draw, gives -1.
  if (!std::regex_search(text, found, std::regex(" (\\d+)ms"))) return -1;
  return std::stod(found[1].str());
}

// Unlike sizes(), this compares the medians of each page, and the closing line takes the median
// over the pages, so a slow page weighs no more than a quick one.
void render(Bench& bench) {
  std::printf("\n## pdf_render at %d px (ms, medians of %d interleaved runs)\n\n", kRenderWidth, bench.runs);
  std::printf("| page | pdf_render | mutool draw | ours / mutool | pdftoppm (process) | ours / pdftoppm |\n");
  std::printf("|---|---|---|---|---|---|\n");
  std::vector<double> mutool_ratios, pdftoppm_ratios;
  const fs::path png = bench.work / "page.png";
  for (const CorpusPage& item : kPages) {
    const fs::path file = kCorpus / item.file;
    const std::string id = json_text(opened_id(must(*bench.core, "pdf_open", "{\"path\":" + json_text(file.string()) + "}")));
    const std::string args = "{\"id\":" + id + ",\"page\":" + std::to_string(item.page) + ",\"width\":" +
                             std::to_string(kRenderWidth) + "}";
    // A point is 1/72 inch, so a page 612 points wide needs 1200 * 72 / 612 = 141.18 dpi to come
    // out 1,200 pixels across, the same size the engine draws.
    const double dpi = kRenderWidth * 72.0 / page_width_points(file, item.page);
    must(*bench.core, "pdf_render", args);  // warm-up: fonts and caches, as mutool's own warm start
    std::vector<double> ours, mutool, pdftoppm;
    for (int run = 0; run < bench.runs; ++run) {
      const auto start = Clock::now();
      must(*bench.core, "pdf_render", args);
      ours.push_back(elapsed_ms(start));
      mutool.push_back(mutool_draw_ms(file, item.page, dpi, png));
      // A height of -1 lets pdftoppm keep the page's proportions. With -singlefile the name
      // carries no page number, so each run overwrites the same picture.
      pdftoppm.push_back(run_process_ms({"pdftoppm", "-png", "-scale-to-x", std::to_string(kRenderWidth),
                                         "-scale-to-y", "-1", "-f", std::to_string(item.page + 1), "-l",
                                         std::to_string(item.page + 1), "-singlefile", file.string(),
                                         (bench.work / "pdftoppm").string()}));
    }
    const double m_ours = median(ours), m_mutool = median(mutool), m_ppm = median(pdftoppm);
    mutool_ratios.push_back(m_ours / m_mutool);
    pdftoppm_ratios.push_back(m_ours / m_ppm);
    std::printf("| %s p%d | %.1f | %.1f | %.2f | %.1f | %.2f |\n", fs::path(item.file).stem().c_str(), item.page + 1,
                m_ours, m_mutool, m_ours / m_mutool, m_ppm, m_ours / m_ppm);
    std::fflush(stdout);
    must(*bench.core, "pdf_close", "{\"id\":" + id + "}");
  }
  std::printf("\nmedian ratio: %.2f x mutool draw, %.2f x pdftoppm\n", median(mutool_ratios), median(pdftoppm_ratios));
}

// Both sides start eight threads and wait for them, so the cost of the threads falls on each. A
// figure is the time until the slowest of the eight is done.
void parallel(Bench& bench) {
  const fs::path file = kCorpus / "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf";
  const std::string id = json_text(opened_id(must(*bench.core, "pdf_open", "{\"path\":" + json_text(file.string()) + "}")));
  // The resolution comes from page 0 and serves all eight pages, so the pictures match in size
  // only for pages of the same width.
  const double dpi = kRenderWidth * 72.0 / page_width_points(file, 0);
  const int pages[8] = {0, 5, 10, 20, 30, 40, 50, 60};
  // Draws each page once, untimed, so that the measured runs do not pay for first use.
  for (int page : pages) {
    must(*bench.core, "pdf_render", "{\"id\":" + id + ",\"page\":" + std::to_string(page) + ",\"width\":1200}");
  }
  std::vector<double> ours, mutool, ratio;
  for (int run = 0; run < bench.runs; ++run) {
    auto start = Clock::now();
    std::vector<std::thread> callers;
    for (int page : pages) {
      // The page is captured by value because the loop variable moves on while the thread runs.
      // The references to id and bench hold because the threads are joined within the same run.
      callers.emplace_back([&, page] {
        must(*bench.core, "pdf_render", "{\"id\":" + id + ",\"page\":" + std::to_string(page) + ",\"width\":1200}");
      });
    }
    for (std::thread& caller : callers) caller.join();
    ours.push_back(elapsed_ms(start));
    start = Clock::now();
    std::vector<std::thread> processes;
    for (int k = 0; k < 8; ++k) {
      // Each process writes a picture of its own, named after k, so no two of them write to the
      // same file at once.
      processes.emplace_back([&, k] {
        char resolution[32];
        std::snprintf(resolution, sizeof resolution, "%.4f", dpi);
        run_process_ms({"mutool", "draw", "-q", "-r", resolution, "-o",
                        (bench.work / ("parallel-" + std::to_string(k) + ".png")).string(), file.string(),
                        std::to_string(pages[k] + 1)});
      });
    }
    for (std::thread& process : processes) process.join();
    mutool.push_back(elapsed_ms(start));
    ratio.push_back(ours.back() / mutool.back());
  }
  must(*bench.core, "pdf_close", "{\"id\":" + id + "}");
  std::printf("\n## Eight renders at once at 1,200 px (ms, medians of %d interleaved runs)\n\n", bench.runs);
  std::printf("| eight pdf_render | eight mutool draw processes | ratio |\n|---|---|---|\n");
  std::printf("| %.1f | %.1f | %.2f |\n", median(ours), median(mutool), median(ratio));
}

void memory(Bench& bench) {
  // The engine runs and has bound the library before the starting figure is read.
  const fs::path small = kCorpus / "001-trivial/minimal-document.pdf";
  const std::string warm = json_text(opened_id(must(*bench.core, "pdf_open", "{\"path\":" + json_text(small.string()) + "}")));
  must(*bench.core, "pdf_close", "{\"id\":" + warm + "}");
  const double start = resident_mib();
  std::vector<std::string> ids;
  std::vector<fs::path> files;
  // The fifteen corpus rows and the two generated documents make seventeen open documents in each
  // round.
  for (const CorpusPage& item : kPages) files.push_back(kCorpus / item.file);
  files.push_back(generated_pdf(bench.work, 1000));
  files.push_back(generated_pdf(bench.work, 5000));
  double peak = start;
  for (int round = 0; round < 3; ++round) {
    for (const fs::path& file : files) {
      const std::string id = json_text(opened_id(must(*bench.core, "pdf_open", "{\"path\":" + json_text(file.string()) + "}")));
      must(*bench.core, "pdf_render", "{\"id\":" + id + ",\"page\":0,\"width\":1200}");
      for (int k = 0; k < 3; ++k) {
        must(*bench.core, "pdf_add_mark",
             "{\"id\":" + id + R"(,"at":{"page":0,"rect":{"left":50,"bottom":100,"right":300,"top":140}},"mark":{"kind":"cover","color":"#ffffff"}})");
      }
      ids.push_back(id);
    }
    // Read once per round, while all documents are open, so the figure is the largest of three
    // readings and not the highest moment in between.
    peak = std::max(peak, resident_mib());
    for (const std::string& id : ids) must(*bench.core, "pdf_close", "{\"id\":" + id + "}");
    // Without this the next round would try to close the ids of this one again.
    ids.clear();
  }
  // Memory that was freed but is still held by the allocator counts here too, so the difference
  // from the start is not only what is still in use.
  const double after = resident_mib();
  std::printf("\n## Resident memory (MiB): %zu documents opened, drawn and marked three times over, then closed\n\n",
              files.size());
  std::printf("| start | all open (peak) | all closed | closed - start |\n|---|---|---|---|\n");
  std::printf("| %.1f | %.1f | %.1f | %.1f |\n", start, peak, after, after - start);
}

}  // namespace

// Parts run in the order they are named, and one named twice runs twice. An argument that is not a
// known option is taken as a part and reported when its turn comes.
int main(int argc, char** argv) {
  std::vector<std::string> parts;
  Bench bench;
  fs::path library = FOLVANE_PDFIUM_PATH;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which becomes one run.
      bench.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--library" && i + 1 < argc) {
      library = argv[++i];
    } else {
      parts.push_back(arg);
    }
  }
  if (parts.empty()) parts = {"sizes", "render", "parallel", "memory"};
  // The link leads to the program itself, so the work folder lies beside it wherever the program
  // is started from.
  const fs::path exe = fs::read_symlink("/proc/self/exe");
  bench.work = exe.parent_path() / "speed-docs";
  fs::create_directories(bench.work);
  // The process number keeps two benchmarks running at once out of each other's data folder.
  const fs::path data = bench.work / ("data-" + std::to_string(getpid()));
  fs::create_directories(data);
  bench.core = app_core::new_app_core(library, data);
  for (const std::string& part : parts) {
    if (part == "sizes") sizes(bench);
    else if (part == "render") render(bench);
    else if (part == "parallel") parallel(bench);
    else if (part == "memory") memory(bench);
    else std::fprintf(stderr, "unknown part %s (sizes, render, parallel, memory)\n", part.c_str());
  }
  // Gives up main's hold on the engine before the folder it was given is deleted.
  bench.core.reset();
  std::error_code ignored;
  fs::remove_all(data, ignored);
  return 0;
}
