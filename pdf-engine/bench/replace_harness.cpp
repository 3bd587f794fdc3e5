// The replacement judged on real PDFs: picks lines of every page of the given PDFs (by default
// the shared corpus and the producer-made PDFs) through the pick, replaces each through the
// replacement driver, once with a text of characters the line already shows and twice with
// characters its font lacks (words added after the line; its longest word replaced by as many
// such characters), and reports per line which attempt was accepted, how many pixels
// changed outside the edited band, the time, the file's growth, whether qpdf finds the saved
// file valid and whether pdftotext reads the new text instead of the old. The edited lines are
// also read back with pdftotext -bbox: the band's words must read the new text word for word,
// none on top of another and none outside the visible box. In-font changes accepted in place are
// changed back, and the page must come back to the pixel.
//
//   replace_harness [--pages N] [--lines N] [PDF or folder ...]

#include <spdlog/sinks/stdout_sinks.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "editor/page_geometry.hpp"
#include "editor/save_document.hpp"
#include "operations/engine_operations.hpp"
#include "engine/log_target.hpp"
#include "engine/pdfium_binding.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/edit_band.hpp"
#include "replace/following_runs.hpp"
#include "replace/notes.hpp"
#include "replace/picked_block.hpp"
#include "replace/replace_driver.hpp"
#include "text/pick.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"
#include "testing/line_read_back.hpp"

namespace fs = std::filesystem;
using namespace pdf_engine;

namespace {

struct Outcome {
  std::string file;
  int page = 0;
  std::string kind;       // "in-font", "lacking" (words added) or "lacking-fit" (a word replaced)
  std::string strategy;   // the accepted attempt, or the failure
  bool accepted = false;
  std::uint64_t outside = 0;
  double millis = 0;
  long long growth = 0;
  bool valid = false;
  bool reads_new = false;
  bool read_before = true;  // pdftotext read the old line's words in the original file
  bool lines_sound = false;  // pdftotext -bbox: the band reads as typed, no overlap, nothing pushed out
  bool lines_judged = true;  // ... and it read the original line so
  testing::LineReading reading;
  std::optional<bool> round_trip;  // A -> B -> A gives the page back (in-font, in place)
  std::uint64_t round_trip_pixels = 0;  // pixels outside the band that differ after A -> B -> A
  std::optional<bool> round_trip_poppler;  // and Poppler draws the saved file as the original
  std::optional<bool> round_trip_poppler_saved;  // ... as the original saved without a change
};

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (::pclose(pipe) != 0) out += "\n<failed>";
  }
  return out;
}

std::string quoted(const fs::path& p) {
  std::string s = "'";
  for (char c : p.string()) s += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return s + "'";
}

// Letters without white space, for comparing what pdftotext reads.
std::string squeezed(std::string_view text) {
  std::u32string out;
  for (char32_t c : utf8_code_points(text))
    if (!is_unicode_white_space(c)) out.push_back(c);
  return utf8_from_code_points(out);
}

// Text as pdftotext and the pick may both spell it: compatibility-composed (NFKC), so ligatures
// read as their letters and a letter with a combining accent as one character either way.
std::string comparable(std::string_view text) { return compatibility_composed(text); }

// The words of a line, each without a trailing hyphen (pdftotext joins a word broken at the line's
// end with its rest on the next line).
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::u32string word;
  auto flush = [&] {
    if (word.size() > 1 && (word.back() == U'-' || word.back() == U'\u00ad') && u_isalpha(static_cast<UChar32>(word[word.size() - 2])))
      word.pop_back();
    if (!word.empty()) words.push_back(utf8_from_code_points(word));
    word.clear();
  };
  for (char32_t c : utf8_code_points(comparable(line))) {
    if (is_unicode_white_space(c)) flush();
    else word.push_back(c);
  }
  flush();
  return words;
}

// The words of `a` that `b` lacks, counted as a multiset.
std::vector<std::string> words_only_in(std::vector<std::string> a, std::vector<std::string> b) {
  std::vector<std::string> only;
  for (const std::string& w : a) {
    auto same = std::find(b.begin(), b.end(), w);
    if (same == b.end()) only.push_back(w);
    else b.erase(same);
  }
  return only;
}

size_t occurrences(const std::string& haystack, const std::string& needle) {
  if (needle.empty()) return 0;
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

// Where the line's longest word starts and how many characters it has (the first of equals).
std::pair<size_t, size_t> longest_word(const std::u32string& points) {
  size_t best = 0, best_length = 0;
  for (size_t i = 0; i < points.size();) {
    if (is_unicode_white_space(points[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < points.size() && !is_unicode_white_space(points[end])) ++end;
    if (end - i > best_length) best = i, best_length = end - i;
    i = end;
  }
  return {best, best_length};
}

// The same characters in another order, as an edit of one word: the line's longest word turned
// around (or, when it reads the same backwards, moved round by one letter).
std::string in_font_variant(const std::string& text) {
  std::u32string points = utf8_code_points(text);
  const auto [best, best_length] = longest_word(points);
  auto first = points.begin() + best, last = first + best_length;
  std::u32string word(first, last), turned(word.rbegin(), word.rend());
  if (turned == word && word.size() > 1) std::rotate(turned.begin(), turned.begin() + 1, turned.end());
  std::copy(turned.begin(), turned.end(), first);
  return utf8_from_code_points(points);
}

// Characters the font lacks as an edit that fits where the old text stood: the line's longest
// word replaced by as many characters from "Ωж☃". Words added to a line that ends at a column's
// edge ask for room no editor has; this edit asks only for about the word's own.
std::string lacking_fit_variant(const std::string& text) {
  static constexpr std::u32string_view kLacking = U"\u03a9\u0436\u2603";
  std::u32string points = utf8_code_points(text);
  const auto [best, best_length] = longest_word(points);
  for (size_t k = 0; k < best_length; ++k) points[best + k] = kLacking[k % kLacking.size()];
  return utf8_from_code_points(points);
}

std::vector<fs::path> pdfs_in(const std::vector<fs::path>& roots) {
  std::vector<fs::path> found;
  for (const auto& root : roots) {
    if (fs::is_regular_file(root)) {
      found.push_back(root);
      continue;
    }
    if (!fs::is_directory(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_regular_file() && entry.path().extension() == ".pdf") found.push_back(entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Points (in visible-box coordinates) on up to `wanted` lines of the page, spread over it.
std::vector<PagePoint> line_points(EngineState& state, const std::string& id, uint32_t page_index, size_t wanted) {
  std::vector<PagePoint> points;
  auto doc = document_by_id(state, id);
  if (!doc) return points;
  auto page = load_document_page(pdfium(), (*doc)->pdf.handle(), page_index);
  if (!page) return points;
  const PageGeometry g = page_geometry(pdfium(), page->get());
  if (g.rotation != 0) return points;
  std::vector<TextLine> lines;
  for (auto& line : group_runs_into_lines(collect_text_runs(pdfium(), page->get()))) {
    if (squeezed(line.text).size() >= 3) lines.push_back(std::move(line));
  }
  for (size_t k = 0; k < wanted && k < lines.size(); ++k) {
    const TextLine& line = lines[k * lines.size() / std::min(wanted, lines.size())];
    for (const TextRun& run : line.runs) {
      if (is_blank(run.text)) continue;
      points.push_back({(run.box.left + run.box.right) / 2 - g.left, (run.box.bottom + run.box.top) / 2 - g.bottom});
      break;
    }
  }
  return points;
}

class Harness {
 public:
  Harness(fs::path work, fs::path keep) : work_(std::move(work)), keep_(std::move(keep)) {
    state_.library = &pdfium();
    state_.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  }

  void file(const fs::path& pdf, int max_pages, size_t lines_per_page) {
    if (!open(pdf)) return;
    auto count = pdfium().FPDF_GetPageCount(state_.documents.at(kId).pdf.handle());
    const long long plain_size = saved_size();
    std::error_code ignored;
    fs::copy_file(work_ / "saved.pdf", work_ / "plain.pdf", fs::copy_options::overwrite_existing, ignored);
    for (int page = 0; page < std::min<int>(count, max_pages); ++page) {
      if (!open(pdf)) return;
      for (const PagePoint& at : line_points(state_, kId, page, lines_per_page)) {
        for (const char* kind : {"in-font", "lacking", "lacking-fit"}) {
          if (!open(pdf)) return;
          one(pdf, page, at, kind, plain_size);
        }
      }
    }
  }

  const std::vector<Outcome>& outcomes() const { return outcomes_; }

 private:
  static constexpr const char* kId = "pdf_1";

  bool open(const fs::path& pdf) {
    state_.documents.clear();
    auto opened = open_document(state_, kId, pdf, std::nullopt);
    if (opened) state_.documents.at(kId).undo.folder = work_ / "undo";
    return opened.has_value();
  }

  long long saved_size() {
    const fs::path out = work_ / "saved.pdf";
    if (!save_document(state_, kId, out)) return -1;
    std::error_code ignored;
    return static_cast<long long>(fs::file_size(out, ignored));
  }

  // pdftotext reads the change when every word the new lines add occurs more often on the page
  // than before, and every word they take away less often. Words are compared, not whole lines,
  // because pdftotext orders a page by its own layout (table cells, columns, broken words); a text
  // that only adds words (the lacking-characters one keeps the old line) is judged by the added
  // ones alone.
  static void judge_reading(Outcome& o, const std::vector<std::string>& old_texts, const std::vector<std::string>& texts,
                            const std::string& before, const std::string& after) {
    std::vector<std::string> old_words, new_words;
    for (const auto& t : old_texts)
      for (auto& w : words_of(t)) old_words.push_back(std::move(w));
    for (const auto& t : texts)
      for (auto& w : words_of(t)) new_words.push_back(std::move(w));
    o.read_before = std::all_of(old_words.begin(), old_words.end(),
                                [&](const std::string& w) { return occurrences(before, w) > 0; });
    bool reads = true;
    for (const auto& w : words_only_in(new_words, old_words)) reads = reads && occurrences(after, w) > occurrences(before, w);
    for (const auto& w : words_only_in(old_words, new_words)) reads = reads && occurrences(after, w) < occurrences(before, w);
    o.reads_new = reads;
  }

  // Poppler's drawing of the page at 100 dpi, as PPM bytes.
  std::string poppler_page(const fs::path& file, int page) {
    return run("pdftoppm -r 100 -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " " + quoted(file) +
               " 2>/dev/null");
  }

  std::string page_text(const fs::path& file, int page) {
    return comparable(squeezed(run("pdftotext -q -f " + std::to_string(page + 1) + " -l " + std::to_string(page + 1) + " " +
                        quoted(file) + " - 2>/dev/null")));
  }

  void one(const fs::path& pdf, int page, PagePoint at, const std::string& kind, long long plain_size) {
    auto picked = pick(state_, kId, static_cast<uint32_t>(page), app_core::PointArea{at.x, at.y});
    if (!picked || !picked->block) return;
    const app_core::Block block = *picked->block;
    std::vector<std::string> old_texts, texts;
    for (const auto& line : block.lines) {
      old_texts.push_back(line.text);
      texts.push_back(kind == "in-font"       ? in_font_variant(line.text)
                      : kind == "lacking-fit" ? lacking_fit_variant(line.text)
                                              : line.text + " \u03a9\u0436\u2603");
    }
    if (kind == "in-font" && squeezed(texts[0]) == squeezed(old_texts[0])) return;  // nothing would change

    Outcome o;
    o.file = pdf.lexically_relative(pdf.parent_path().parent_path()).string();
    o.page = page + 1;
    o.kind = kind;
    auto before = with_document_page(state_, kId, static_cast<uint32_t>(page));
    auto geometry = document_page_geometry(state_, kId, static_cast<uint32_t>(page));
    if (!before || !geometry) return;
    app_core::Block in_page = block;
    move_block_to_page(in_page, *geometry);
    // The band the driver allows: the edited lines and the words a longer line moves along.
    EditBand band = edit_band_for(in_page, texts.size());
    if (auto doc = document_by_id(state_, kId)) {
      if (auto loaded = load_document_page(pdfium(), (*doc)->pdf.handle(), static_cast<uint32_t>(page))) {
        band = band_over_following_runs(band, collect_text_runs(pdfium(), loaded->get()), in_page, block.align);
      }
    }

    // Judged only where pdftotext reads the original line as the pick did, words apart.
    // pdftotext reads a page the program opens after repairing the file (a broken cross-reference
    // table) in the copy the program saved unchanged: the original is read from there, as the
    // edited file, also the program's save, is.
    fs::path readable = pdf;
    testing::ReadPage original = testing::pdftotext_words(pdf, page);
    if (original.words.empty()) {
      testing::ReadPage saved_plain = testing::pdftotext_words(work_ / "plain.pdf", page);
      if (!saved_plain.words.empty()) original = std::move(saved_plain), readable = work_ / "plain.pdf";
    }
    const testing::LineReading as_it_was = testing::judge_edited_lines(original, block, old_texts);
    o.lines_judged = as_it_was.reads_typed && !as_it_was.words_overlap && !as_it_was.outside_page;
    if (!o.lines_judged) std::fprintf(stderr, "%zu not judged: the original %s\n", outcomes_.size(), as_it_was.problem.c_str());

    std::string last_tried;
    const ReplaceAttempt real = default_replace_attempt();
    auto watched = [&](EngineState& s, AttemptRequest request) {
      last_tried = std::string(strategy_name(request.strategy));
      return real(s, std::move(request));
    };
    const auto start = std::chrono::steady_clock::now();
    auto reply = replace(state_, kId, block, texts, block.align, watched);  // as the editor does
    o.millis = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    o.accepted = reply.has_value();
    o.strategy = reply ? last_tried : "refused: " + error_text(reply.error());
    if (!reply)
      std::fprintf(stderr, "%zu refused%s: [%s] -> [%s]\n", outcomes_.size(), o.lines_judged ? "" : " (not judged)",
                   old_texts[0].c_str(), texts[0].c_str());
    if (reply) {
      auto after = with_document_page(state_, kId, static_cast<uint32_t>(page));
      if (after) o.outside = count_changed_pixels(*before, *after, band);
      const fs::path out = work_ / "saved.pdf";
      const std::string text_before = page_text(readable, page);
      if (save_document(state_, kId, out)) {
        std::error_code ignored;
        o.growth = static_cast<long long>(fs::file_size(out, ignored)) - plain_size;
        o.valid = run("qpdf --check " + quoted(out) + " >/dev/null 2>&1; echo $?").rfind("0", 0) == 0;
        const std::string text_after = page_text(out, page);
        judge_reading(o, old_texts, texts, text_before, text_after);
        const bool past_edge = reply->note && reply->note->find(kPastTheEdgeNote) != std::string::npos;
        testing::ReadPage now = testing::pdftotext_words(out, page);
        if (last_tried == "Over") now = testing::without_covered_words(std::move(now), original, block);
        o.reading = testing::judge_edited_lines(now, block, texts, past_edge);
        o.lines_sound = o.reading.reads_typed && !o.reading.words_overlap && !o.reading.outside_page;
        if (o.lines_judged && !o.lines_sound) std::fprintf(stderr, "%zu line: %s\n", outcomes_.size(), o.reading.problem.c_str());
        if (kind != "in-font") keep("-" + kind);
        if (o.read_before && !o.reads_new)
          std::fprintf(stderr, "%zu not read: [%s] -> [%s]\n", outcomes_.size(), old_texts[0].c_str(), texts[0].c_str());
      }
      if (kind == "in-font" && last_tried == "InPlace") {
        keep("-b");
        auto again = pick(state_, kId, static_cast<uint32_t>(page), app_core::PointArea{at.x, at.y});
        if (again && again->block) {
          auto back = replace(state_, kId, *again->block, old_texts, again->block->align);
          auto restored = with_document_page(state_, kId, static_cast<uint32_t>(page));
          o.round_trip = back && restored && restored->pixels == before->pixels;
          if (back && restored) o.round_trip_pixels = count_changed_pixels(*before, *restored, band);
          keep("-aba");
          const fs::path aba = work_ / "aba.pdf";
          if (back && save_document(state_, kId, aba)) {
            const std::string drawn = poppler_page(aba, page);
            o.round_trip_poppler = drawn == poppler_page(pdf, page);
            o.round_trip_poppler_saved = drawn == poppler_page(work_ / "plain.pdf", page);
          }

        } else {
          o.round_trip = false;
        }
      }
    }
    std::printf("%zu\t%s\tp%d\t%s\t%s\t%llu\t%.1f ms\t%+lld B\t%s\t%s\t%s\t%s %llu\t%s\n", outcomes_.size(), o.file.c_str(), o.page, o.kind.c_str(),
                o.strategy.c_str(), static_cast<unsigned long long>(o.outside), o.millis, o.growth,
                o.accepted ? (o.valid ? "valid" : "INVALID") : "-", !o.accepted ? "-" : !o.read_before ? "unread before" : o.reads_new ? "reads" : "NOT READ",
                !o.accepted ? "-" : !o.lines_judged ? "unjudged" : o.lines_sound ? "line sound" : !o.reading.reads_typed ? "LINE MISREAD" : o.reading.words_overlap ? "WORDS OVERLAP" : "PUSHED OUT",
                o.round_trip ? (*o.round_trip ? "A-B-A same" : "A-B-A DIFFERS") : "",
                static_cast<unsigned long long>(o.round_trip_pixels),
                !o.round_trip_poppler ? ""
                : *o.round_trip_poppler ? "Poppler same"
                : o.round_trip_poppler_saved.value_or(false) ? "Poppler same as saved"
                : "Poppler DIFFERS");
    std::fflush(stdout);
    outcomes_.push_back(std::move(o));
  }

  // Keeps the changed and changed-back files of in-font changes, for looking into a difference.
  void keep(const std::string& suffix) {
    if (keep_.empty()) return;
    fs::create_directories(keep_);
    save_document(state_, kId, keep_ / (std::to_string(outcomes_.size()) + suffix + ".pdf"));
  }

  EngineState state_;
  fs::path work_;
  fs::path keep_;
  std::vector<Outcome> outcomes_;
};

double percent(size_t part, size_t whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

void summarise(const std::vector<Outcome>& all) {
  for (const char* kind : {"in-font", "lacking", "lacking-fit"}) {
    size_t n = 0, in_place_clean = 0, accepted = 0, valid = 0, reads = 0, readable = 0, trips = 0, trips_same = 0,
           trips_band = 0, trips_poppler = 0, trips_poppler_saved = 0, sound = 0, clean_outside = 0, unjudged = 0;
    std::vector<double> times;
    std::vector<long long> growths;
    for (const auto& o : all) {
      if (o.kind != kind) continue;
      ++n;
      accepted += o.accepted;
      in_place_clean += o.accepted && o.strategy == "InPlace" && o.outside == 0;
      valid += o.accepted && o.valid;
      reads += o.accepted && o.read_before && o.reads_new;
      readable += o.accepted && o.read_before;
      sound += o.accepted && o.lines_judged && o.lines_sound;
      unjudged += !o.lines_judged;
      clean_outside += o.accepted && o.outside == 0;
      if (o.round_trip) trips += 1, trips_same += *o.round_trip, trips_band += o.round_trip_pixels == 0;
      if (o.round_trip_poppler) trips_poppler += *o.round_trip_poppler;
      if (o.round_trip_poppler_saved) trips_poppler_saved += *o.round_trip_poppler_saved;
      if (o.accepted) times.push_back(o.millis), growths.push_back(o.growth);
    }
    std::sort(times.begin(), times.end());
    std::sort(growths.begin(), growths.end());
    std::printf("\n%s: %zu replacements; in place with 0 pixels outside the band %.1f %%; accepted %.1f %%; "
                "valid files %zu of %zu accepted; pdftotext reads the change %zu of %zu (of %zu accepted; it did not read "
                "the old line in the original in the others)",
                kind, n, percent(in_place_clean, n), percent(accepted, n), valid, accepted, reads, readable, accepted);
    std::printf("; the edited lines read back as typed (pdftotext -bbox: word for word, no two words overlapping, "
                "none outside the page) %zu of %zu (%.1f %%; refused %zu; not judged where pdftotext -bbox did not read "
                "the original line so: %zu); 0 pixels changed outside the band %zu of %zu accepted",
                sound, n - unjudged, percent(sound, n - unjudged), n - accepted, unjudged, clean_outside, accepted);
    if (!times.empty()) {
      std::printf("; median %.1f ms, median growth %lld B", times[times.size() / 2], growths[growths.size() / 2]);
    }
    if (trips > 0) {
      std::printf("; A-B-A gives the page back to the pixel %zu of %zu (in Poppler's drawing of the saved file %zu, "
                  "%zu against the file saved without a change), and outside the edited line %zu of %zu",
                  trips_same, trips, trips_poppler, trips_poppler_saved, trips_band, trips);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  int pages = 3;
  size_t lines = 3;
  std::vector<fs::path> roots;
  fs::path keep;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--pages" && i + 1 < argc) pages = std::atoi(argv[++i]);
    else if (arg == "--lines" && i + 1 < argc) lines = static_cast<size_t>(std::atoi(argv[++i]));
    else if (arg == "--keep" && i + 1 < argc) keep = argv[++i];
    else roots.emplace_back(arg);
  }
  if (roots.empty()) roots = {FOLVANE_CORPUS_DIR, FOLVANE_PRODUCER_PDF_DIR};
  // The driver's warnings name why an attempt was taken back.
  LogFilter warnings;
  warnings.everything = spdlog::level::warn;
  install_log_destination(std::make_shared<spdlog::sinks::stderr_sink_mt>(), warnings);
  if (auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH); !bound) {
    std::cerr << "The PDF library cannot be bound: " << bound.error() << "\n";
    return 2;
  }
  const fs::path work = fs::temp_directory_path() / ("folvane-replace-harness-" + std::to_string(::getpid()));
  fs::create_directories(work);
  Harness harness(work, keep);
  std::printf("#\tfile\tpage\ttext\taccepted\tpixels outside\ttime\tgrowth\tqpdf\tpdftotext\tpdftotext -bbox\tround trip\tPoppler round trip\n");
  for (const fs::path& pdf : pdfs_in(roots)) harness.file(pdf, pages, lines);
  summarise(harness.outcomes());
  fs::remove_all(work);
  return 0;
}
