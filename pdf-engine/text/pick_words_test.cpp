// A click on each line of real pages picks the words a reader sees there: the picked line's
// words against the words pdftotext -bbox reads inside the picked line's box.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "editor/document_page.hpp"
#include "editor/open_document.hpp"
#include "editor/save_document.hpp"
#include "editor/engine_test_support.hpp"
#include "fonts/unicode_text.hpp"
#include "testing/engine_fixture.hpp"
#include "text/text_lines.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine::testing {
namespace {

// Runs the PDFs of two folders through a comparison between the words a click picks and the words
// pdftotext reports at the same place. A click goes through grow_block, whose phrase gives one
// word list; the boxes parsed from pdftotext's output give the other, once they are shifted into
// page space and filtered to the phrase's band. Both lists pass through comparable_word before
// same_words judges them, and a mismatch fails the test unless the exception table names it. One
// tally is carried across the files, so the closing checks bear on the whole set.
struct JudgedWord {
  float left = 0, top = 0, right = 0, bottom = 0;  // pdftotext's space: from the page's top left, y down
  // Entities are resolved by now, but ligatures stand as pdftotext wrote them until
  // comparable_word spells them out.
  std::string text;
};

// The space before the name and the =" after it keep a longer name with the same ending from
// matching. A missing attribute gives an empty string, which strtof reads as 0.
std::string attribute(const std::string& line, const std::string& name) {
  const auto at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  // The 3 covers the space, the equals sign and the opening quote: with xMin found at 5, the value
  // starts at 5 + 4 + 3 = 12.
  const auto start = at + name.size() + 3;
  return line.substr(start, line.find('"', start) - start);
}

std::string unescaped(std::string text) {
  // &amp; has to come last. "&amp;lt;" stands for the literal text "&lt;"; were the ampersand
  // resolved first, the &lt; pass would turn it into "<".
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
  // The search resumes one past the character just put in, so an ampersand that came out of
  // "&amp;amp;" is not read again as the start of another entity.
  for (const auto& [entity, plain] : entities)
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string_view(entity).size(), plain);
  return text;
}

// The words of every page of the file, page by page.
std::vector<std::vector<JudgedWord>> pdftotext_words(const fs::path& file) {
  // The closing "-" sends the result to standard output, from which it is parsed; UTF-8 is asked
  // for because the picked text is compared as UTF-8.
  const auto judged = run_command("pdftotext -q -bbox -enc UTF-8 " + quoted(file) + " -");
  // An ASSERT needs a function that returns void, so a failed command is recorded here and
  // whatever it printed is still parsed.
  EXPECT_EQ(judged.status, 0) << file;
  std::vector<std::vector<JudgedWord>> pages;
  std::istringstream lines(judged.output);
  for (std::string line; std::getline(lines, line);) {
    // A page gets its list even when it holds no words; otherwise the lists after it would slip
    // against the page indexes judge_file uses.
    if (line.find("<page ") != std::string::npos) pages.emplace_back();
    // A word before the first page has no list to go to, and back() on an empty vector is
    // undefined.
    if (line.find("<word ") == std::string::npos || pages.empty()) continue;
    JudgedWord word;
    word.left = std::strtof(attribute(line, "xMin").c_str(), nullptr);
    word.top = std::strtof(attribute(line, "yMin").c_str(), nullptr);
    word.right = std::strtof(attribute(line, "xMax").c_str(), nullptr);
    word.bottom = std::strtof(attribute(line, "yMax").c_str(), nullptr);
    // The text lies between the first ">", which ends the opening tag, and the last closing tag,
    // so a word element must stand on one line.
    const auto open = line.find('>') + 1;
    word.text = unescaped(line.substr(open, line.rfind("</word>") - open));
    pages.back().push_back(std::move(word));
  }
  return pages;
}

// A word as a reader compares it: ligatures spelled out.
std::string comparable_word(std::string_view word) {
  // Applied to both sides, so it does not matter which of the two readers kept a ligature: "ﬁnal"
  // and "final" compare equal. The last two code points share one spelling.
  static const std::map<char32_t, std::u32string_view> ligatures = {
      {0xFB00, U"ff"}, {0xFB01, U"fi"}, {0xFB02, U"fl"}, {0xFB03, U"ffi"}, {0xFB04, U"ffl"}, {0xFB05, U"st"}, {0xFB06, U"st"}};
  std::u32string out;
  for (const char32_t c : utf8_code_points(word)) {
    if (auto it = ligatures.find(c); it != ligatures.end()) out += it->second;
    else out += c;
  }
  return utf8_from_code_points(out);
}

// Letters of the scripts the pages are written in.
bool is_letter(char32_t c) {
  // 0xD7 and 0xF7 are the signs × and ÷ in the midst of the accented Latin letters. Combining
  // marks and the ligatures from 0xFB00 lie outside these ranges, so they break a row of letters
  // in holds_a_word.
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
         (c >= 0x370 && c <= 0x4FF) || (c >= 0x5D0 && c <= 0x5EA) || (c >= 0x620 && c <= 0x64A);
}

// Tells a word from a lone mark for same_words. Digits count, so an extra "7" at the end of a
// phrase is a real difference, while an extra "." may be dropped.
bool has_letter_or_digit(std::string_view word) {
  const std::u32string chars = utf8_code_points(word);
  return std::any_of(chars.begin(), chars.end(), [](char32_t c) { return is_letter(c) || (c >= U'0' && c <= U'9'); });
}

// The picked words are the judged ones; a phrase that ends where the font changes inside a word
// ("−" of "−1" set in two fonts) may hold only the start of the last word and the end of the first,
// and a mark that begins or ends it may belong to a word pdftotext reads mostly outside it (the
// full stop after a formula, set in the text font).
bool same_words(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  // Dropping one mark makes the sizes equal, so the recursion goes one level deep. The front is
  // tried first, then the back: "−", "Der", "Satz" matches "Der", "Satz". A lone mark against no
  // words at all also matches, since two empty lists are equal.
  if (ours.size() == theirs.size() + 1) {
    if (!has_letter_or_digit(ours.front()) && same_words({ours.begin() + 1, ours.end()}, theirs)) return true;
    return !has_letter_or_digit(ours.back()) && same_words({ours.begin(), ours.end() - 1}, theirs);
  }
  // Lists of different sizes compare unequal here, and two empty ones equal; below this line both
  // hold at least one word.
  if (ours.size() != theirs.size() || ours.empty()) return ours == theirs;
  // A single word is first and last at once and may be cut at both ends, so it may lie anywhere
  // inside the other: "1" matches "−1".
  if (ours.size() == 1) return theirs[0].find(ours[0]) != std::string::npos;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const bool first = i == 0, last = i + 1 == ours.size();
    const std::string& a = ours[i];
    const std::string& b = theirs[i];
    // Words in the middle must match exactly. "zahl", "und", "Pri" matches "Primzahl", "und",
    // "Primzahl": the first is an ending, the last a beginning.
    if (a == b || (last && b.starts_with(a)) || (first && b.ends_with(a))) continue;
    return false;
  }
  return true;
}

// Two letters in a row.
bool holds_a_word(std::string_view text) {
  // A character that is no letter sets the count back to 0: "a1b" never reaches 2, "x = ab" does
  // at its last letter.
  int letters = 0;
  for (const char32_t c : utf8_code_points(text)) {
    letters = is_letter(c) ? letters + 1 : 0;
    if (letters == 2) return true;
  }
  return false;
}

// Gives the form in which Exception::picked must be written: the words with one space between
// them.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// One line whose picked words differ from pdftotext's, named by file, page (from 1) and the
// picked words (ligatures spelled out), with the reason.
struct Exception {
  // Relative to the folder the file was found in, spelled as the test builds its name.
  const char* file;
  int page;
  const char* picked;
  const char* reason;
};

// Opens each file under an id of its own in the shared engine state and drops it again once its
// pages are judged.
class PickedWords : public EngineTest {
 protected:
  // A judged line raises `lines` and then at most one of the other two; what is left after
  // subtracting both is the number of lines reported as failures.
  struct Tally {
    int lines = 0;
    int same = 0;
    int listed = 0;
  };

  // Clicks on the first visible run of every line of every upright page of the file.
  void judge_file(const fs::path& file, const std::string& name, const std::vector<Exception>& exceptions,
                  Tally& tally) {
    SCOPED_TRACE(name);
    // The number goes up even when the file then fails to open, so no id comes twice. A saved copy
    // and its undo folder take their names from it too.
    const std::string id = "pdf_" + std::to_string(++opened_);
    auto opened = open_document(state, id, file, std::nullopt);
    if (!opened) return;  // locked or unreadable: nothing to pick
    Document& document = state.documents.at(id);
    // A file whose page list opening had to rebuild may show other readers no page at all: they
    // judge the same pages as saved.
    fs::path judged = file;
    // The note is recognised by its wording, so this phrase must stay in step with the text
    // open_document gives.
    if (opened->note && opened->note->find("list of its pages") != std::string::npos) {
      judged = dir.path / (id + ".pdf");
      document.undo.folder = dir.path / "undo" / id;
      // A failed ASSERT leaves judge_file alone; the test goes on to the next file.
      ASSERT_TRUE(save_document(state, id, judged));
    }
    // This may read the saved copy while the clicks stay on the open document, so both must hold
    // the pages in the same order.
    const auto judged_pages = pdftotext_words(judged);
    const PdfiumCalls& library = *state.library;
    const int pages = library.FPDF_GetPageCount(document.pdf.handle());
    // Stops at the shorter of the two page counts, which keeps the index into judged_pages in
    // range.
    for (int index = 0; index < pages && static_cast<std::size_t>(index) < judged_pages.size(); ++index) {
      auto page = load_document_page(library, document.pdf.handle(), static_cast<std::uint32_t>(index));
      ASSERT_TRUE(page);
      if (library.FPDFPage_GetRotation(page->get()) != 0) continue;  // a pick refuses turned pages
      float left = 0, bottom = 0, right = 0, top = 0;
      // The box gives the origin for pdftotext's coordinates: x becomes left + x, y becomes top −
      // y. With a top of 842, a word from 70 to 82 has its middle at 842 − 76 = 766.
      if (!library.FPDFPage_GetCropBox(page->get(), &left, &bottom, &right, &top))
        library.FPDFPage_GetMediaBox(page->get(), &left, &bottom, &right, &top);
      const auto runs = collect_text_runs(library, page->get());
      // The function sorts a copy, so `runs` keeps its own order, on which grow_block depends: it
      // takes the first run that holds the point.
      for (const TextLine& line : group_runs_into_lines(runs)) {
        // Each phrase of words on the line is clicked on its first word; formulas and lone marks
        // are not words.
        std::set<std::size_t> taken;
        for (std::size_t i = 0; i < line.runs.size(); ++i) {
        const TextRun& run = line.runs[i];
        // A word may be split over two objects: "a" before "b" qualifies through "ab". Before
        // "und" the "a" is passed over, because "und" holds a word by itself and gets its own
        // click.
        const bool word = holds_a_word(run.text) || (i + 1 < line.runs.size() &&
                                                     holds_a_word(run.text + line.runs[i + 1].text) &&
                                                     !holds_a_word(line.runs[i + 1].text));
        // The click needs a box with a middle; written as a negation, the test also turns away
        // boxes with NaN edges.
        if (!word || taken.contains(run.object) || !(run.box.right > run.box.left && run.box.top > run.box.bottom))
          continue;
        const auto picked = grow_block(runs, (run.box.left + run.box.right) / 2, (run.box.bottom + run.box.top) / 2);
        if (!picked) continue;
        for (const TextRun& member : picked->runs) taken.insert(member.object);
        // Added apart from the members, since the click may have hit an overlapping run whose
        // phrase leaves this one out.
        taken.insert(run.object);
        std::vector<std::string> ours, theirs;
        // make_line has already turned every kind of white space into single plain spaces, so
        // splitting with >> finds all the breaks.
        std::istringstream words(picked->text);
        for (std::string word; words >> word;) ours.push_back(comparable_word(word));
        std::vector<const JudgedWord*> inside;
        std::vector<float> middles;
        for (const JudgedWord& word : judged_pages[static_cast<std::size_t>(index)]) {
          // Across: it overlaps the line's box; up: its middle lies within the line's band.
          const float overlap = std::min(picked->box.right, left + word.right) - std::max(picked->box.left, left + word.left);
          const float middle = top - (word.top + word.bottom) / 2;
          // At size 12 on baseline 700 the band runs from 697 to 709.
          if (overlap > 0.05f * picked->size && middle >= picked->baseline - 0.25f * picked->size &&
              middle <= picked->baseline + 0.75f * picked->size) {
            inside.push_back(&word);
            middles.push_back(middle);
          }
        }
        // Raised and lowered figures (footnote marks, exponents) stand off the baseline: a click
        // on the line leaves them out, as it leaves out a word in another font.
        if (!middles.empty()) {
          // nth_element shuffles `middles`, which then no longer lines up with `inside`; the
          // filter below therefore works out each middle anew. With an even count this takes the
          // upper of the two middle values.
          std::nth_element(middles.begin(), middles.begin() + middles.size() / 2, middles.end());
          const float usual = middles[middles.size() / 2];
          // At size 10 the limit is 2: with a usual middle of 703, a footnote mark centred at 706
          // is dropped.
          std::erase_if(inside, [&](const JudgedWord* word) {
            return std::fabs(top - (word->top + word->bottom) / 2 - usual) > 0.2f * picked->size;
          });
        }
        // make_line orders the picked runs by their left edge, so the judged words must be in that
        // order too before they are compared one by one.
        std::stable_sort(inside.begin(), inside.end(),
                         [](const JudgedWord* a, const JudgedWord* b) { return a->left < b->left; });
        for (const JudgedWord* word : inside) theirs.push_back(comparable_word(word->text));
        ++tally.lines;
        if (same_words(ours, theirs)) {
          ++tally.same;
          continue;
        }
        // Searched after a mismatch alone, so a listed line that does match counts as the same.
        const auto listed = std::find_if(exceptions.begin(), exceptions.end(), [&](const Exception& e) {
          return name == e.file && e.page == index + 1 && joined(ours) == e.picked;
        });
        if (listed != exceptions.end()) {
          ++tally.listed;
          continue;
        }
        // Does not stop the test, so a single run reports all the differing lines.
        ADD_FAILURE() << name << " page " << index + 1 << "\n  picked:    " << joined(ours)
                      << "\n  pdftotext: " << joined(theirs);
        }
      }
    }
    // `document` refers into this map and must not be used from here on.
    state.documents.erase(id);
  }
  int opened_ = 0;
};

// Why a line may read otherwise than pdftotext reads it.
const char* const kOffPage = "text outside a 3.84-point page: pdftotext reads none of it";
const char* const kFormula =
    "a formula: pdftotext joins glyphs of several math fonts and sizes into words otherwise than a click's "
    "phrase in one font";
const char* const kLogo = "the LaTeX logo sets its A smaller and raised: the click's phrase stops at it";
const char* const kOverlap =
    "glyphs overlap on the page (a tightly kerned pair, two captions running into each other): pdftotext "
    "breaks a word where glyphs overlap";
const char* const kRightToLeft = "right-to-left text: pdftotext gives it in reading order, the click in drawing order";
const char* const kCombining = "combining marks: pdftotext composes each with its letter, the page's text keeps them apart";
const char* const kRaised = "a raised figure inside a word (x²): the click leaves it out, pdftotext's word holds it";
const char* const kDrawnTwice =
    "every letter drawn twice a hair apart (a heading made bold by a second copy): pdftotext reads the letters "
    "one by one, the click doubles each";
const char* const kUnexplained =
    "pdftotext reads this footer word where the page draws it, yet outside the click's line: not understood yet";

// An entry is not used up by a match: it covers all lines on its page with the same picked text.
const std::vector<Exception> kExceptions = {
    {"007-imagemagick-images/imagemagick-images.pdf", 1, "Background", kOffPage},
    {"007-imagemagick-images/imagemagick-images.pdf", 2, "Background", kOffPage},
    {"007-imagemagick-images/imagemagick-images.pdf", 3, "Background", kOffPage},
    {"007-imagemagick-images/imagemagick-images.pdf", 6, "Background", kOffPage},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 2, "Abschnitte konnten direkt mit L", kLogo},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 2, "TEX umgesetzt werden. Vielen Dank für die Erlaubnis, Ihre", kLogo},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 7, "Es gibt Polynome", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 15, "L", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 20, "k", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 22, ", U", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 29, "✁", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 29, "c", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 36, "F", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 37, "F", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 37, "i F", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 41, "(a) Dies wird häufig auch als(b) Planare Einbettung des Te-", kOverlap},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 43, "(a) Die beiden markierten Dreiecke schneiden sich im(b) Die beiden markierten Dreiecke schneiden sich im", kOverlap},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 58, "V", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 64, "= Deck(", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 73, "A B C", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 74, "A B C", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 74, "P QR", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 75, "(a) Parallelogramm AQPR(b) Innen- und Außenwin-", kOverlap},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 75, "M RQ", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 75, "AM Q", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 77, "M A C", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 77, "M AB", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 78, "AB C", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 79, "γ L", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 94, "parametrisierte Kurve", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 99, ")) det", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 101, "x, d", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 102, "II", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 104, "x", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 104, "y", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 106, "Weg von", kFormula},
    {"009-pdflatex-geotopo/GeoTopo-komprimiert.pdf", 108, "A B C", kFormula},
    {"015-arabic/habibi-oneline-cmap.pdf", 1, "حَبيبي habibi", kRightToLeft},
    {"015-arabic/habibi-oneline-cmap.pdf", 1, "ﻲﺒﯿﺒ َحَبيبي", kRightToLeft},
    {"015-arabic/habibi-rotated.pdf", 4, "حَبيبي habibi", kRightToLeft},
    {"015-arabic/habibi-rotated.pdf", 4, "ﻲﺒﯿﺒ َحَبيبي", kRightToLeft},
    {"015-arabic/habibi.pdf", 1, "حَبيبي habibi", kRightToLeft},
    {"015-arabic/habibi.pdf", 1, "ﻲﺒﯿﺒ َحَبيبي", kRightToLeft},
    {"017-unreadable-meta-data/unreadablemetadata.pdf", 1, "DDaattaa SShheeeett", kDrawnTwice},
    {"017-unreadable-meta-data/unreadablemetadata.pdf", 1, "www.ctscorp.com", kUnexplained},
    {"cairo-pango/cairo-mixed-styles.pdf", 2, "Wide", kOverlap},
    {"cairo-pango/cairo-mixed-styles.pdf", 2, "office", kOverlap},
    {"cairo-pango/cairo-mixed-styles.pdf", 2, "flyer", kOverlap},
    {"cairo-pango/cairo-scripts.pdf", 1, "בעברית", kRightToLeft},
    {"cairo-pango/cairo-scripts.pdf", 1, "משפט זהו , עולם שלום", kRightToLeft},
    {"cairo-pango/cairo-scripts.pdf", 1, ". عربية جملة", kRightToLeft},
    {"cairo-pango/cairo-scripts.pdf", 1, "هذه بالعالم", kRightToLeft},
    {"cairo-pango/cairo-scripts.pdf", 1, "مرحبا", kRightToLeft},
    {"cairo-pango/cairo-scripts.pdf", 1, "Combining marks: été, Å, ñ, ȫ, q̣̇ and a fínal", kCombining},
    {"cairo-pango/cairo-scripts.pdf", 1, "flàg.", kCombining},
    {"chromium/article.pdf", 2, "Combining marks: été, Å, ñ and a fínal flag; Greek", kCombining},
    {"groff/report-gropdf.pdf", 1, "Superscripts such as x and footnotes end this paragraph.", kRaised},
    {"groff/report-ps2pdf.pdf", 1, "Superscripts such as x and footnotes end this paragraph.", kRaised},
    {"libreoffice/memo.pdf", 2, "A second page, with combining marks: été, ñ, and Greek καλημέρα.", kCombining},
};

TEST_F(PickedWords, AClickOnEachLineGivesTheWordsPdftotextReadsThere) {
  Tally tally;
  // A set gives a fixed order, which directory iteration does not promise, and a path met twice is
  // judged once.
  std::set<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(FOLVANE_CORPUS_DIR))
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  for (const auto& entry : fs::recursive_directory_iterator(FOLVANE_PRODUCER_PDF_DIR))
    if (entry.path().extension() == ".pdf") files.insert(entry.path());
  // With an empty folder there would be nothing to judge, so the test stops here.
  ASSERT_GE(files.size(), 40u);
  for (const fs::path& file : files) {
    const fs::path corpus_relative = fs::relative(file, FOLVANE_CORPUS_DIR);
    // A file outside the corpus folder gets a relative path that climbs out with "..", which marks
    // it as one from the other folder.
    const std::string name = corpus_relative.string().starts_with("..")
                                 ? fs::relative(file, FOLVANE_PRODUCER_PDF_DIR).string()
                                 : corpus_relative.string();
    judge_file(file, name, kExceptions, tally);
  }
  std::printf("%d lines clicked: %d read as pdftotext reads them, %d listed exceptions\n", tally.lines, tally.same,
              tally.listed);
  // Files that do not open (the locked one) are passed over; a fault that stopped the others
  // opening or being read would leave few lines to judge.
  EXPECT_GE(tally.lines, 8000);
  // Whole-number form of 99 percent: of 8000 lines at least 7920 must match. Listed exceptions do
  // not count as matches, so the table cannot grow past the remaining hundredth.
  EXPECT_GE(tally.same * 100, tally.lines * 99);
}

}  // namespace
}  // namespace pdf_engine::testing
