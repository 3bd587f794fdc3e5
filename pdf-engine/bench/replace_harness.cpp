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
// Line edits (`--edits reversed,foreign-word`) change only the clicked line of the block: its words
// in reverse order, or its longest word replaced by as many characters of "Ωж☃". Each is judged
// right (in place or covered), refused (by its sentence) or wrong but accepted: the block's lines
// read back with pdftotext -bbox (pieces of a word that touch joined, NFKC; after a cover, less the
// old words standing where they stood), and Poppler's drawing shows ink at every placed character.
// A fixed sample of lines (`--sample FILE`, written once by `--write-sample FILE`) keeps runs
// comparable; `--shard K/N` runs every Nth of its files, and `--tally OUTPUT...` adds up the line
// edits of several runs. The edits are in edit_kinds.*, the sample in line_sample.*, the adding up
// in line_edit_tally.*, the command line in harness_options.*.
//
//   replace_harness [--pages N] [--lines N] [--keep DIR] [--edits KIND,...] [--shard K/N]
//                   [--sample FILE | --write-sample FILE] [PDF or folder ...]
//   replace_harness --tally OUTPUT...
//   replace_harness --unchanged [--pages N] [--lines N] [PDF or folder ...]
//     every pick sent back with its own texts, which must change no pixel (unchanged_replace_mode.hpp)

#include <spdlog/sinks/stdout_sinks.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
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
#include "testing/new_glyph_ink.hpp"
#include "edit_kinds.hpp"
#include "harness_options.hpp"
#include "line_edit_tally.hpp"
#include "line_sample.hpp"
#include "unchanged_replace_mode.hpp"

namespace fs = std::filesystem;
using namespace pdf_engine;
using namespace pdf_engine::bench;

namespace {

struct Outcome {
  std::string file;
  int page = 0;
  std::string kind;       // the edit kind's name (edit_kinds())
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
  bool line_edit = false;
  std::string verdict;  // of a line edit: "right in place", "right covered", "refused" or "wrong"
  std::string problem;  // why a line edit is wrong
  std::string note;     // the accepted reply's note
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

class Harness {
 public:
  Harness(fs::path work, fs::path keep) : work_(std::move(work)), keep_(std::move(keep)) {
    state_.library = &pdfium();
    state_.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  }

  // The lines picked on the file's first pages, as "file, page, x, y" rows of a sample.
  std::vector<std::string> sample_rows(const fs::path& pdf, const std::string& name, int max_pages, size_t lines_per_page) {
    if (!open(pdf)) return {};
    return bench::sample_rows(state_, kId, name, max_pages, lines_per_page);
  }

  void file(const fs::path& pdf, int max_pages, size_t lines_per_page, const std::vector<const EditKind*>& kinds) {
    if (!open(pdf)) return;
    auto count = pdfium().FPDF_GetPageCount(state_.documents.at(kId).pdf.handle());
    std::vector<std::pair<int, PagePoint>> points;
    for (int page = 0; page < std::min<int>(count, max_pages); ++page) {
      for (const PagePoint& at : line_points(state_, kId, static_cast<uint32_t>(page), lines_per_page)) points.emplace_back(page, at);
    }
    sampled(pdf, points, kinds);
  }

  // Every edit kind at every given point, each on a fresh open of the file.
  void sampled(const fs::path& pdf, const std::vector<std::pair<int, PagePoint>>& points,
               const std::vector<const EditKind*>& kinds) {
    if (!open(pdf)) return;
    const long long plain_size = saved_size();
    std::error_code ignored;
    fs::copy_file(work_ / "saved.pdf", work_ / "plain.pdf", fs::copy_options::overwrite_existing, ignored);
    for (const auto& [page, at] : points) {
      for (const EditKind* kind : kinds) {
        if (!open(pdf)) return;
        one(pdf, page, at, *kind, plain_size);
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

  // The block's line the point lies on (or whose baseline is nearest to it).
  static std::size_t clicked_line(const app_core::Block& block, PagePoint at) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const auto& r = block.lines[i].rect;
      if (r.left <= at.x && at.x <= r.right && r.bottom <= at.y && at.y <= r.top) return i;
      if (std::fabs(block.lines[i].baseline - at.y) < std::fabs(block.lines[best].baseline - at.y)) best = i;
    }
    return best;
  }

  void one(const fs::path& pdf, int page, PagePoint at, const EditKind& edit, long long plain_size) {
    const std::string kind = edit.name;
    auto picked = pick(state_, kId, static_cast<uint32_t>(page), app_core::PointArea{at.x, at.y});
    if (!picked || !picked->block || picked->block->lines.empty()) return;
    const app_core::Block block = *picked->block;
    std::vector<std::string> old_texts, texts;
    for (const auto& line : block.lines) old_texts.push_back(line.text);
    texts = old_texts;
    const std::size_t changed_line = edit.line_edit ? clicked_line(block, at) : 0;
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (!edit.line_edit || i == changed_line) texts[i] = edit.edit(old_texts[i]);
    if (texts[changed_line] == old_texts[changed_line]) return;  // nothing would change

    Outcome o;
    o.file = pdf.lexically_relative(pdf.parent_path().parent_path()).string();
    o.page = page + 1;
    o.kind = kind;
    o.line_edit = edit.line_edit;
    // Line edits are judged by reading and ink alone: no rendering of the page before.
    auto before = edit.line_edit ? EngineResult<RegionPicture>(engine_failure("not drawn"))
                                 : with_document_page(state_, kId, static_cast<uint32_t>(page));
    auto geometry = document_page_geometry(state_, kId, static_cast<uint32_t>(page));
    if ((!before && !edit.line_edit) || !geometry) return;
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
    const auto& known = original_reading(pdf, page);
    testing::ReadPage original = known.first;
    const fs::path readable = known.second;
    if (edit.line_edit) original = testing::with_touching_pieces_joined(std::move(original));
    const testing::LineReading as_it_was = testing::judge_edited_lines(original, block, old_texts);
    o.lines_judged = as_it_was.reads_typed && !as_it_was.words_overlap && !as_it_was.outside_page;
    if (!o.lines_judged) std::fprintf(stderr, "%zu not judged: the original %s\n", outcomes_.size(), as_it_was.problem.c_str());

    std::vector<PageGlyph> glyphs_before;
    bool ink_judged = true;
    if (edit.line_edit) {
      if (auto read = document_page_glyphs(state_, kId, static_cast<uint32_t>(page), band)) glyphs_before = std::move(*read);
      // Ink is judged only where Poppler draws the line before the edit: it draws nothing of a
      // page it cannot open or build, nor text whose font the page's resources do not hold.
      ink_judged = !testing::poppler_draws_none_of(readable, page, *geometry, glyphs_before);
      if (!ink_judged) std::fprintf(stderr, "%zu ink not judged: Poppler draws none of the line in the original\n", outcomes_.size());
    }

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
    if (reply && reply->note) o.note = *reply->note;
    if (edit.line_edit) {
      const bool past_edge = reply && reply->note && reply->note->find(kPastTheEdgeNote) != std::string::npos;
      judge_line_edit(o, reply.has_value(), past_edge, page, *geometry, band, block, texts, original,
                      ink_judged ? &glyphs_before : nullptr);
      if (reply) keep("-" + kind);
      report_line_edit(o, at);
      outcomes_.push_back(std::move(o));
      return;
    }
    if (!reply)
      std::fprintf(stderr, "%zu refused%s: [%s] -> [%s]\n", outcomes_.size(), o.lines_judged ? "" : " (not judged)",
                   old_texts[0].c_str(), texts[0].c_str());
    if (reply) {
      auto after = with_document_page(state_, kId, static_cast<uint32_t>(page));
      if (after && before) o.outside = count_changed_pixels(*before, *after, band);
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

  // How pdftotext -bbox reads the page in the original file, and from which file: one the program
  // opens after repairing it (a broken cross-reference table) is read in the copy the program
  // saved unchanged, as the edited file, also the program's save, is. Read once a page.
  std::pair<testing::ReadPage, fs::path>& original_reading(const fs::path& pdf, int page) {
    auto known = originals_.find({pdf, page});
    if (known != originals_.end()) return known->second;
    std::pair<testing::ReadPage, fs::path> read{testing::pdftotext_words(pdf, page), pdf};
    if (read.first.words.empty()) {
      testing::ReadPage saved_plain = testing::pdftotext_words(work_ / "plain.pdf", page);
      if (!saved_plain.words.empty()) read = {std::move(saved_plain), work_ / "plain.pdf"};
    }
    if (originals_.size() > 64) originals_.clear();
    return originals_[{pdf, page}] = std::move(read);
  }

  // Of the characters `placed`, those the typed texts account for, in page order: the new glyphs
  // whose ink is judged. Others that changed in the band (a form field's text that MuPDF draws
  // anew, which Poppler draws its own way) are not the edit's.
  static std::vector<bool> typed_among(const std::vector<PageGlyph>& glyphs, std::vector<bool> placed,
                                       const std::vector<std::string>& texts) {
    std::map<std::u32string, int> left;
    for (const std::string& text : texts)
      for (char32_t c : utf8_code_points(compatibility_composed(text)))
        if (!is_unicode_white_space(c)) ++left[std::u32string(1, c)];
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      if (!placed[i]) continue;
      const std::u32string c = utf8_code_points(compatibility_composed(utf8_from_code_points(std::u32string(1, glyphs[i].c))));
      auto count = left.find(c);
      placed[i] = count != left.end() && count->second > 0;
      if (placed[i]) --count->second;
    }
    return placed;
  }

  // The characters of the saved file's page inside the band, as the program reads that file when
  // it opens it: what Poppler draws is that file, not the edited document still open (whose form
  // fields, for one, MuPDF may have drawn anew).
  std::optional<std::vector<PageGlyph>> saved_page_glyphs(const fs::path& saved, int page, const EditBand& band) {
    static constexpr const char* kSavedId = "saved_1";
    std::optional<std::vector<PageGlyph>> glyphs;
    if (open_document(state_, kSavedId, saved, std::nullopt)) {
      if (auto read = document_page_glyphs(state_, kSavedId, static_cast<uint32_t>(page), band)) glyphs = std::move(*read);
    }
    state_.documents.erase(kSavedId);
    return glyphs;
  }

  // A line edit judged where its reader looks: the saved file's lines read back as typed by
  // pdftotext -bbox, and Poppler's drawing shows ink at every character the edit placed (not
  // judged, `glyphs_before` null, where Poppler drew none of the line before).
  void judge_line_edit(Outcome& o, bool accepted, bool past_edge, int page, const PageGeometry& geometry, const EditBand& band,
                       const app_core::Block& block, const std::vector<std::string>& texts, const testing::ReadPage& original,
                       const std::vector<PageGlyph>* glyphs_before) {
    if (!accepted) {
      o.verdict = "refused";
      return;
    }
    const fs::path out = work_ / "saved.pdf";
    if (auto saved = save_document(state_, kId, out); !saved) {
      o.verdict = "wrong", o.problem = "the edited file cannot be saved: " + error_text(saved.error());
      return;
    }
    o.valid = true;  // qpdf is left to the block edits: these runs are long
    testing::ReadPage now = testing::pdftotext_words(out, page);
    if (o.strategy == "Over") now = testing::without_covered_words(std::move(now), original, block);
    now = testing::with_touching_pieces_joined(std::move(now));
    o.reading = testing::judge_edited_lines(now, block, texts, past_edge);
    o.lines_sound = o.reading.reads_typed && !o.reading.words_overlap && !o.reading.outside_page;
    std::string ink;
    if (glyphs_before) {
      if (auto after = saved_page_glyphs(out, page, band))
        ink = testing::missing_glyph_ink(out, page, geometry, *after,
                                         typed_among(*after, testing::moved_or_new_glyphs(*glyphs_before, *after), texts));
    }
    if (!o.valid) o.problem += "qpdf finds the file invalid; ";
    if (o.lines_judged && !o.lines_sound) o.problem += o.reading.problem;
    o.problem += ink;
    o.verdict = !o.problem.empty() ? "wrong" : o.strategy == "Over" ? "right covered" : "right in place";
  }

  void report_line_edit(const Outcome& o, PagePoint at) {
    // The accepted attempt and its note close the row, for looking into a wrong one.
    std::printf("edit\t%s\t%d\t%.2f\t%.2f\t%s\t%s\t%s\t%s\t%s\t%s\n", o.file.c_str(), o.page - 1, at.x, at.y, o.kind.c_str(),
                o.verdict.c_str(), o.lines_judged ? "judged" : "unjudged",
                (o.verdict == "refused" ? o.strategy.substr(std::string("refused: ").size()) : o.problem).c_str(),
                o.accepted ? o.strategy.c_str() : "-", o.note.c_str());
    std::fflush(stdout);
  }

  // Keeps the changed and changed-back files of in-font changes, for looking into a difference.
  void keep(const std::string& suffix) {
    if (keep_.empty()) return;
    fs::create_directories(keep_);
    save_document(state_, kId, keep_ / (std::to_string(outcomes_.size()) + suffix + ".pdf"));
  }

  EngineState state_;
  std::map<std::pair<fs::path, int>, std::pair<testing::ReadPage, fs::path>> originals_;
  fs::path work_;
  fs::path keep_;
  std::vector<Outcome> outcomes_;
};

double percent(size_t part, size_t whole) { return whole == 0 ? 0 : 100.0 * part / whole; }

void summarise(const std::vector<Outcome>& all) {
  std::vector<LineEditRow> line_edits;
  for (const Outcome& o : all)
    if (o.line_edit)
      line_edits.push_back(LineEditRow{o.file + " p" + std::to_string(o.page - 1), o.kind, o.verdict,
                                       o.verdict == "refused" ? o.strategy : o.problem, o.lines_judged});
  print_tally(line_edits);
  for (const char* kind : {"in-font", "lacking", "lacking-fit"}) {
    if (std::none_of(all.begin(), all.end(), [&](const Outcome& o) { return o.kind == kind; })) continue;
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

// Where the sample's files are named from: the viewer corpus.
const fs::path kSampleRoot = FOLVANE_VIEWER_CORPUS_DIR;

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_harness_options(argc, argv, std::cerr);
  if (!options) return 2;
  if (options->tally_only) {
    print_tally(read_line_edit_rows(options->roots));
    return 0;
  }
  const int pages = options->pages;
  const size_t lines = options->lines;
  const std::vector<const EditKind*>& kinds = options->kinds;
  std::vector<fs::path> roots = options->roots;
  if (roots.empty()) roots = options->write_sample.empty() ? std::vector<fs::path>{FOLVANE_CORPUS_DIR, FOLVANE_PRODUCER_PDF_DIR}
                                                           : std::vector<fs::path>{kSampleRoot};
  // The driver's warnings name why an attempt was taken back.
  LogFilter warnings;
  warnings.everything = spdlog::level::warn;
  install_log_destination(std::make_shared<spdlog::sinks::stderr_sink_mt>(), warnings);
  if (auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH); !bound) {
    std::cerr << "The PDF library cannot be bound: " << bound.error() << "\n";
    return 2;
  }
  if (options->unchanged) return bench::run_unchanged_mode(pdfs_in(roots), pages, lines);
  const fs::path work = fs::temp_directory_path() / ("folvane-replace-harness-" + std::to_string(::getpid()));
  fs::create_directories(work);
  Harness harness(work, options->keep);
  if (!options->write_sample.empty()) {
    std::ofstream out(options->write_sample);
    out << sample_heading(pages, lines);
    for (const fs::path& pdf : pdfs_in(roots))
      for (const std::string& row : harness.sample_rows(pdf, pdf.lexically_relative(kSampleRoot).string(), pages, lines))
        out << row << "\n";
    fs::remove_all(work);
    return 0;
  }
  std::printf("#\tfile\tpage\ttext\taccepted\tpixels outside\ttime\tgrowth\tqpdf\tpdftotext\tpdftotext -bbox\tround trip\tPoppler round trip\n");
  if (!options->sample.empty()) {
    const auto files = read_sample(options->sample, kSampleRoot);
    for (size_t f = options->shard; f < files.size(); f += options->shards) harness.sampled(files[f].pdf, files[f].lines, kinds);
  } else {
    const auto files = pdfs_in(roots);
    for (size_t f = options->shard; f < files.size(); f += options->shards) harness.file(files[f], pages, lines, kinds);
  }
  summarise(harness.outcomes());
  fs::remove_all(work);
  return 0;
}
