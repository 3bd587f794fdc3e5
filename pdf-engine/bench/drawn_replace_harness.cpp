// Replacing text read from a picture, judged on scans of real pages: the first page of every
// given PDF (by default the shared corpus) is scanned at 300 dpi with light noise, lines are
// picked at their middles through the pick, and each is replaced through the replacement driver
// with its first words in reverse order (letters the page has), once in an installed font and
// once in the page's letters, each way on a document of its own. Per line it prints the accepted
// attempt, the time, whether the tesseract command reads every new word back from Poppler's
// rendering of the line, and whether pdftotext reads the new text; then a summary, and whether
// qpdf finds each saved file valid. With --one-word, each line's longest inner word is turned
// around instead and the rest left alone: the words left alone must keep their pixels, and the
// new word's stroke is compared with the replaced word's and its neighbours' (kept_words_edit).
//
//   drawn_replace_harness [--lines N] [--one-word] [PDF ...]

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>

#include "testing/ocr_test_pages.hpp"
#include "ocr/picture_pick.hpp"
#include "replace/drawn_block.hpp"
#include "replace/replace_driver.hpp"
#include "bench/bench_timing.hpp"
#include "bench/kept_words_edit.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

struct Row {
  std::string file;
  std::string way;       // "font" or "letters"
  std::string outcome{};  // the accepted attempt, or why there is none
  bool accepted = false;
  double millis = 0;
  bool tesseract_reads = false;
  bool pdftotext_reads = false;
  std::string missing{};  // in the page's letters: the letters the note says the page lacks
  std::optional<KeptWordsFigures> kept{};  // the one-word edit's judgement
};

// Every word of `text` (letters and digits of it) occurs in `read`.
bool reads_every_word(const std::string& read, const std::string& text) {
  const std::string haystack = letters_and_digits(read);
  for (const std::string& word : words_of(text)) {
    const std::string needle = letters_and_digits(word);
    if (!needle.empty() && haystack.find(needle) == std::string::npos) return false;
  }
  return true;
}

// The line's first six words in reverse order: characters the page shows, in a new text.
std::string reversed_words(const std::string& line) {
  std::vector<std::string> words = words_of(line);
  if (words.size() > 6) words.resize(6);
  std::reverse(words.begin(), words.end());
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

double page_height_of(const fs::path& pdf) {
  const std::string info = run_command("pdfinfo " + quoted(pdf) + " 2>/dev/null").output;
  double width = 0, height = 0;
  if (const auto at = info.find("Page size:"); at != std::string::npos) {
    std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height);
  }
  return height;
}

// The default attempts, noting the strategy of the last one that succeeded.
ReplaceAttempt noting_attempt(std::string& last_success) {
  return [&last_success, inner = default_replace_attempt()](EngineState& state, AttemptRequest request) {
    const ReplaceStrategy strategy = request.strategy;
    auto reply = inner(state, std::move(request));
    if (reply) last_success = std::string(strategy_name(strategy));
    return reply;
  };
}

struct PlannedLine {
  ReadLine line;
  std::string text;
  std::optional<OneWordPlan> word{};  // the one-word edit
};

// Up to `wanted` lines of at least three words, spread over the page.
std::vector<PlannedLine> planned_lines(const fs::path& pdf, std::size_t wanted, bool one_word) {
  std::vector<ReadLine> usable;
  const ReadPage words = one_word ? pdftotext_words(pdf, 0) : ReadPage{};
  for (ReadLine& line : read_lines_with_mutool(pdf, 1)) {
    if (words_of(line.text).size() < 3 || line.size < 6) continue;
    if (one_word && !one_word_plan(words, line)) continue;
    usable.push_back(std::move(line));
  }
  std::vector<PlannedLine> out;
  for (std::size_t k = 0; k < wanted && k < usable.size(); ++k) {
    const ReadLine& line = usable[k * usable.size() / std::min(wanted, usable.size())];
    if (one_word) {
      auto plan = one_word_plan(words, line);
      out.push_back({line, plan->new_word, std::move(plan)});
    } else {
      out.push_back({line, reversed_words(line.text)});
    }
  }
  return out;
}

class DrawnHarness {
 public:
  DrawnHarness(fs::path work, bool one_word) : work_(std::move(work)), one_word_(one_word) {}

  void run_file(const fs::path& pdf, std::size_t wanted) {
    // Poppler must draw the page to scan it (a file that needs a password, for one, is left out).
    if (run_command("pdfinfo " + quoted(pdf) + " >/dev/null 2>&1").status != 0) {
      std::printf("%-44s not scanned: Poppler cannot read it\n", pdf.filename().c_str());
      return;
    }
    const std::vector<PlannedLine> plan = planned_lines(pdf, wanted, one_word_);
    if (plan.empty()) {
      std::printf("%-44s no line of three words on the first page\n", pdf.filename().c_str());
      return;
    }
    const fs::path scan = scanned_pdf(pdf, 1, 300, work_ / "scans");
    const double height = page_height_of(scan);
    for (const bool from_page : {false, true}) run_way(pdf, scan, plan, height, from_page);
  }

  void print_summary() const {
    std::size_t total = 0, picked = 0, accepted = 0, in_place = 0, tesseract = 0, pdftotext = 0, letters = 0,
                missing = 0;
    for (const Row& row : rows_) {
      ++total;
      picked += row.outcome.rfind("not picked", 0) != 0;
      if (!row.accepted) continue;
      ++accepted;
      in_place += row.outcome == "InPlace";
      tesseract += row.tesseract_reads;
      pdftotext += row.pdftotext_reads;
      letters += row.way == "letters";
      missing += !row.missing.empty();
    }
    std::printf("\nlines tried %zu, picked from the picture %zu, replacements accepted %zu (in place %zu), "
                "the tesseract command reads every new word %zu, pdftotext reads the new text %zu, saved files "
                "valid (qpdf) %zu of %zu\n",
                total, picked, accepted, in_place, tesseract, pdftotext, valid_files_, saved_files_);
    std::printf("in the page's letters %zu, of which the note names a letter the page lacks %zu\n", letters, missing);
    if (one_word_) print_kept_words();
    for (const auto& [way, times] : times_) {
      std::printf("median time, %s: %.0f ms over %zu\n", way.c_str(), median(times), times.size());
    }
  }

 private:
  void print_kept_words() const {
    std::size_t lines = 0, kept = 0, kept_changed = 0, lines_untouched = 0, as_replaced = 0, replaced_judged = 0,
                as_neighbours = 0, neighbours_judged = 0;
    std::uint64_t pixels = 0;
    for (const Row& row : rows_) {
      if (!row.accepted || !row.kept) continue;
      ++lines;
      kept += row.kept->kept;
      kept_changed += row.kept->kept_changed;
      lines_untouched += row.kept->kept_changed == 0;
      pixels += row.kept->pixels;
      if (row.kept->stroke_as_replaced) {
        ++replaced_judged;
        as_replaced += *row.kept->stroke_as_replaced;
      }
      if (row.kept->stroke_as_neighbours) {
        ++neighbours_judged;
        as_neighbours += *row.kept->stroke_as_neighbours;
      }
    }
    std::printf("one word changed: %zu lines; words left alone %zu, of which with a changed pixel %zu (%llu pixels); "
                "lines whose words left alone are untouched %zu; new word's stroke within 15 %% of the replaced "
                "word's %zu of %zu, of its neighbours' %zu of %zu\n",
                lines, kept, kept_changed, static_cast<unsigned long long>(pixels), lines_untouched, as_replaced,
                replaced_judged, as_neighbours, neighbours_judged);
  }

  void run_way(const fs::path& pdf, const fs::path& scan, const std::vector<PlannedLine>& plan, double height,
               bool from_page) {
    const std::string way = from_page ? "letters" : "font";
    EngineState state;
    state.library = &pdfium();
    const std::string id = "pdf_" + std::to_string(++opened_);
    Document* opened = nullptr;
    try {
      opened = &open_test_document(state, id, scan, work_ / "undo" / id);
    } catch (const std::exception& failure) {
      std::printf("%-44s %-8s not opened: %s\n", pdf.filename().c_str(), way.c_str(), failure.what());
      return;
    }
    Document& document = *opened;
    std::string last_success;
    const ReplaceAttempt attempt = noting_attempt(last_success);
    std::vector<std::pair<PlannedLine, std::size_t>> replaced;  // with its row
    bool first = true;
    for (const PlannedLine& planned : plan) {
      Row row{.file = pdf.filename().string(), .way = way};
      const ReadLine& line = planned.line;
      const app_core::PointArea click{static_cast<float>((line.left + line.right) / 2),
                                      static_cast<float>(height - (line.top + line.baseline) / 2)};
      auto picked = pick(state, id, 0, click, pick_from_picture);
      if (!picked || !picked->block || !picked->block->drawn) {
        row.outcome = "not picked: " + (picked ? picked->why.value_or("no block read from the picture")
                                               : error_text(picked.error()));
        rows_.push_back(row);
        continue;
      }
      app_core::Block block = *picked->block;
      block.drawn->from_page = from_page;
      std::vector<std::string> texts{planned.text};
      std::vector<RegionPicture> words_before;
      if (planned.word) {
        auto changed = texts_with_word_changed(block, *planned.word);
        if (!changed) {
          row.outcome = "not read as the source: " + block.lines.front().text;
          rows_.push_back(row);
          continue;
        }
        texts = std::move(*changed);
        words_before = pictures_of_words(document, *planned.word);
      }
      last_success.clear();
      const auto start = std::chrono::steady_clock::now();
      auto reply = replace(state, id, block, texts, app_core::Align::Left, attempt);
      if (reply && planned.word) row.kept = judge_kept_words(document, *planned.word, words_before);
      row.millis = milliseconds_since(start);
      row.accepted = static_cast<bool>(reply);
      row.outcome = reply ? last_success : error_text(reply.error());
      if (reply && reply->note) {
        const std::string& note = *reply->note;
        if (const auto at = note.find("It has no "); at != std::string::npos) {
          row.missing = note.substr(at + 10, note.find(", so th", at) - at - 10);
        }
      }
      if (reply) {
        times_[from_page ? (first ? "letters, first on the page" : "letters, later on the page") : "installed font"]
            .push_back(row.millis);
        first = false;
        replaced.emplace_back(planned, rows_.size());
      }
      rows_.push_back(row);
    }

    const fs::path saved = work_ / (id + ".pdf");
    const std::vector<unsigned char> bytes = document_bytes(document);
    write_file(saved, bytes);
    ++saved_files_;
    valid_files_ += run_command("qpdf --check " + quoted(saved) + " >/dev/null 2>&1").status == 0;
    const std::string layer = letters_and_digits(run_command("pdftotext -q " + quoted(saved) + " -").output);
    for (const auto& [planned, index] : replaced) {
      Row& row = rows_[index];
      row.tesseract_reads = reads_every_word(
          tesseract_reads_across(saved, planned.line.top - 3, planned.line.bottom + 3, work_), planned.text);
      row.pdftotext_reads = layer.find(letters_and_digits(planned.text)) != std::string::npos;
      std::printf("%-44s %-8s %-12s %7.0f ms  tesseract %-3s pdftotext %-3s  %s%s%s\n", row.file.c_str(),
                  row.way.c_str(), row.outcome.c_str(), row.millis, row.tesseract_reads ? "yes" : "no",
                  row.pdftotext_reads ? "yes" : "no", planned.text.c_str(), row.missing.empty() ? "" : "  lacks ",
                  row.missing.c_str());
      if (row.kept) {
        const auto verdict = [](std::optional<bool> same) { return !same ? "-" : *same ? "yes" : "no"; };
        std::printf("%-44s %-8s words left alone with a changed pixel %zu of %zu (%llu px); stroke as the replaced "
                    "word's %s, as the neighbours' %s (%.2f, %.2f, %.2f px)\n",
                    row.file.c_str(), row.way.c_str(), row.kept->kept_changed, row.kept->kept,
                    static_cast<unsigned long long>(row.kept->pixels), verdict(row.kept->stroke_as_replaced),
                    verdict(row.kept->stroke_as_neighbours), row.kept->new_stroke, row.kept->replaced_stroke,
                    row.kept->neighbours_stroke);
      }
    }
    for (const Row& row : rows_) {
      if (row.file == pdf.filename().string() && row.way == way && !row.accepted) {
        std::printf("%-44s %-8s %s\n", row.file.c_str(), row.way.c_str(), row.outcome.c_str());
      }
    }
    std::fflush(stdout);
  }

  static void write_file(const fs::path& path, const std::vector<unsigned char>& bytes) {
    if (FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
  }

  fs::path work_;
  bool one_word_ = false;
  std::vector<Row> rows_;
  std::map<std::string, std::vector<double>> times_;
  std::size_t saved_files_ = 0;
  std::size_t valid_files_ = 0;
  int opened_ = 0;
};

std::vector<fs::path> default_pdfs() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(FOLVANE_CORPUS_DIR)) {
    if (entry.is_regular_file() && entry.path().extension() == ".pdf") found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace
}  // namespace pdf_engine::testing

int main(int argc, char** argv) {
  using namespace pdf_engine;
  using namespace pdf_engine::testing;
  std::size_t lines = 3;
  bool one_word = false;
  std::vector<fs::path> pdfs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--lines" && i + 1 < argc) {
      lines = static_cast<std::size_t>(std::stoul(argv[++i]));
    } else if (arg == "--one-word") {
      one_word = true;
    } else {
      pdfs.emplace_back(arg);
    }
  }
  if (pdfs.empty()) pdfs = default_pdfs();
  if (auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH); !bound) {
    std::cerr << "the PDF library cannot be bound: " << bound.error() << "\n";
    return 1;
  }
  const fs::path work = fs::temp_directory_path() / "folvane-drawn-harness";
  fs::remove_all(work / "undo");
  fs::create_directories(work / "scans");
  DrawnHarness harness(work, one_word);
  for (const fs::path& pdf : pdfs) harness.run_file(pdf, lines);
  harness.print_summary();
  return 0;
}
