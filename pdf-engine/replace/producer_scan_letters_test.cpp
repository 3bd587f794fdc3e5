// Lines of scans of the producers' PDFs (300 dpi straight, 200 dpi fed 1° askew) replaced in
// the page's own letters through the pick and the replacement driver: a new text made of the
// line's own words lacks no letter, the drawn letters are as dark as the scan's ink, and the
// tesseract command reads the new words back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "testing/ocr_test_pages.hpp"
#include "ocr/picture_pick.hpp"
#include "raster/ink_analysis.hpp"
#include "replace/page_letters_store.hpp"
#include "replace/replace_driver.hpp"
#include "text/pick.hpp"

namespace pdf_engine::testing {
namespace {

// The first five words in reverse order: a new text in characters the line itself shows.
std::string reversed_words(const std::string& line) {
  std::vector<std::string> words = words_of(line);
  if (words.size() > 5) words.resize(5);
  std::reverse(words.begin(), words.end());
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// The letters a page-letters note says the page lacks ("It has no a, b, so those are ...").
std::string letters_named_missing(const std::string& note) {
  const std::string opening = "It has no ";
  const auto at = note.find(opening);
  if (at == std::string::npos) return "";
  const auto end = note.find(", so th", at);
  std::string named = note.substr(at + opening.size(), end - at - opening.size());
  std::string out;
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (named.compare(i, 2, ", ") == 0) {
      ++i;
      continue;
    }
    out += named[i];
  }
  return out;
}

// The letters of `line` that stand only inside an f joined with the letter after it (fi, fl,
// ff, ffi, ffl): type draws each such join as one glyph, so no picture of them alone is cut.
std::string letters_only_in_joins(const std::string& line) {
  std::vector<bool> joined(line.size(), false);
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] == 'f' && (line[i + 1] == 'i' || line[i + 1] == 'l' || line[i + 1] == 'f')) {
      joined[i] = joined[i + 1] = true;
      if (line[i + 1] == 'f' && i + 2 < line.size() && (line[i + 2] == 'i' || line[i + 2] == 'l')) joined[i + 2] = true;
    }
  }
  std::string out;
  for (const char c : std::string("fil")) {
    bool alone = false;
    for (std::size_t i = 0; i < line.size(); ++i) alone = alone || (line[i] == c && !joined[i]);
    if (!alone && line.find(c) != std::string::npos) out += c;
  }
  return out;
}

// Letters a line's note names although the page's recognition read them, because the page
// shows no true picture of them at the line's size: each is a limit of reading or scanning,
// not of cutting or choosing.
struct KnownLack {
  const char* source;  // producer folder and file
  int dpi;
  char letter;
  const char* why;
};
constexpr KnownLack kKnownLacks[] = {
    {"cairo-pango/cairo-scripts.pdf", 200, 'A',
     "a Cyrillic letter of \"камера\" read as a Latin A: its cut is no A (overlap 0.25)"},
    {"chromium/article.pdf", 200, 'y', "a u crossed by a turned word below it, read as y (\"coloyred\")"},
    {"chromium/article.pdf", 300, 'A',
     "the page's one A, on the note box's grey, is read with the box's coloured left rule as \"_A\": two "
     "characters for the one group of dark ink; the line read alone does not read the A"},
    {"groff/report-ps2pdf.pdf", 200, 'A',
     "the footnote's A after its raised 1 is read at confidence 32, under the floor; the page's other "
     "A are of body size, a fifth taller"},
};

const KnownLack* known_lack(const fs::path& source, int dpi, char letter) {
  const std::string name = (source.parent_path().filename() / source.filename()).string();
  for (const KnownLack& lack : kKnownLacks) {
    if (name == lack.source && dpi == lack.dpi && letter == lack.letter) return &lack;
  }
  return nullptr;
}

// How dark the ink of a line is: the paper's luminance less the mean luminance of the ink
// pixels that the ink analysis finds in the box.
double ink_darkness(const RegionPicture& picture) {
  const BgraView view = bgra_view(picture);
  const auto analysis = ink_mask(view, {0, 0, picture.width, picture.height});
  if (!analysis) return 0;
  double sum = 0;
  std::uint64_t count = 0;
  for (std::uint64_t y = 0; y < analysis->mask.height; ++y) {
    for (std::uint64_t x = 0; x < analysis->mask.width; ++x) {
      if (analysis->mask.at(x, y) == 0) continue;
      const std::uint8_t* p = &picture.pixels[((analysis->top + y) * picture.width + analysis->left + x) * 4];
      sum += luminance(p[2], p[1], p[0]);
      ++count;
    }
  }
  const auto& paper = analysis->paper;
  return luminance(paper[0], paper[1], paper[2]) - sum / static_cast<double>(std::max<std::uint64_t>(count, 1));
}

class ProducerScanLetters : public EngineTest {
 protected:
  // Replaces up to two lines of the scan's first page, each on a fresh copy of the scan.
  void replace_lines(const fs::path& source, int dpi, double skew) {
    const fs::path scan = scanned_pdf(source, 1, dpi, fs::path(FOLVANE_OCR_TEST_CACHE), skew);
    std::vector<ReadLine> usable;
    for (ReadLine& line : read_lines_with_mutool(source, 1)) {
      if (words_of(line.text).size() >= 3 && letters_and_digits(line.text).size() >= 12) usable.push_back(std::move(line));
    }
    // The copies of one scan share the letters cut from it: cutting reads the whole page.
    std::shared_ptr<const PageLetters> letters;
    for (std::size_t k = 0; k < std::min<std::size_t>(usable.size(), 2); ++k) {
      const ReadLine& line = usable[k * (usable.size() - 1)];
      replace_line(source, scan, line, dpi, skew, letters);
    }
  }

  void replace_line(const fs::path& source, const fs::path& scan, const ReadLine& line, int dpi, double skew,
                    std::shared_ptr<const PageLetters>& letters) {
    SCOPED_TRACE(source.filename().string() + " " + std::to_string(dpi) + " dpi skew " + std::to_string(skew) +
                 ": " + line.text);
    const std::string id = "pdf_" + std::to_string(++count);
    ++tried;
    Document& document = open_test_document(state, id, scan, dir.path / "undo");
    if (letters) document.page_letters[0] = letters;
    const RegionPicture whole = render_whole_page(document, 0, 1.0f);
    const double width = whole.width, height = whole.height;
    const PagePoint middle =
        skewed_point({(line.left + line.right) / 2, height - (line.top + line.baseline) / 2}, width, height, skew);
    auto picked = pick(state, id, 0, app_core::PointArea{static_cast<float>(middle.x), static_cast<float>(middle.y)},
                       pick_from_picture);
    ASSERT_TRUE(picked) << error_text(picked.error());
    // A line the recogniser cannot read on this scan has nothing to replace.
    if (!picked->block) {
      std::printf("%s %d dpi skew %g: not read: %s\n", source.filename().c_str(), dpi, skew,
                  picked->why.value_or("").c_str());
      return;
    }
    ASSERT_TRUE(picked->block->drawn);
    app_core::Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    // A run that reaches into the next column is no line of the source to judge by.
    if (letters_and_digits(block.lines[0].text).size() * 10 > letters_and_digits(line.text).size() * 13) {
      std::printf("%s %d dpi skew %g: the words read run on past the line\n", source.filename().c_str(), dpi, skew);
      return;
    }
    block.drawn->from_page = true;
    const std::string text = reversed_words(block.lines[0].text);
    const app_core::Rect box = block.lines[0].rect;
    const RegionPicture before = render_region(document, 0, box.left, box.bottom, box.right, box.top, 4.0f);

    auto reply = replace(state, id, block, {text}, app_core::Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    const std::string note = reply->note.value_or("");
    if (document.page_letters.contains(0)) letters = document.page_letters.at(0);
    ++lines;
    std::string missing = letters_named_missing(note);
    const std::string in_joins = letters_only_in_joins(block.lines[0].text);
    std::erase_if(missing, [&](char c) { return in_joins.find(c) != std::string::npos; });
    // The note may name a letter the page's recognition never read (a comma it took for a full
    // stop): only one it read is a letter the page has.
    const std::u32string read_on_page = letters ? letters->characters_read : std::u32string();
    std::string not_read;
    std::erase_if(missing, [&](char c) {
      const bool unread = read_on_page.find(static_cast<char32_t>(c)) == std::u32string::npos;
      if (unread) not_read += c;
      return unread;
    });
    if (!not_read.empty()) {
      letters_not_read += static_cast<int>(not_read.size());
      std::printf("  \"%s\" names %s, which the page's recognition never read\n", text.c_str(), not_read.c_str());
    }
    std::erase_if(missing, [&](char c) {
      const KnownLack* lack = known_lack(source, dpi, c);
      if (lack != nullptr) {
        ++known_lacks;
        std::printf("  \"%s\" names %c, a known limit: %s\n", text.c_str(), c, lack->why);
      }
      return lack != nullptr;
    });
    if (!missing.empty()) {
      ++lines_missing;
      std::printf("  \"%s\" lacks %s: %s\n", text.c_str(), missing.c_str(), note.c_str());
    }
    // What the page's cut letters of a missing one are, to tell a cutting fault from a fitting
    // one: a letter the line shows that was never cut from the line is the cutting's fault; one
    // whose cuts from the line failed the height or shape test is really missing in this face.
    if (!missing.empty()) {
      ASSERT_TRUE(document.page_letters.contains(0));
      const PageLetters& cut = *document.page_letters.at(0);
      const double left = box.left * cut.scale, right = box.right * cut.scale;
      const double top = (height - box.top) * cut.scale, bottom = (height - box.bottom) * cut.scale;
      for (const char c : missing) {
        std::printf("  missing %c: cuts", c);
        bool on_the_line = false;
        for (const PageLetter& letter : cut.letters) {
          if (letter.character != static_cast<char32_t>(c)) continue;
          const double centre = static_cast<double>(letter.left) + static_cast<double>(letter.width) / 2;
          const bool here = left <= centre && centre < right &&
                            top <= static_cast<double>(letter.baseline) && static_cast<double>(letter.baseline) <= bottom;
          on_the_line = on_the_line || here;
          std::printf(" h%llu%s", static_cast<unsigned long long>(letter.ink_height), here ? " (this line)" : "");
        }
        std::printf("\n");
        if (!on_the_line) {
          ++letters_never_cut;
          std::printf("  the line shows %c but no %c was cut from it\n", c, c);
        }
      }
    }

    // Over the new words' own box, at the resolution the letters were cut at.
    const RegionPicture after = render_region(document, 0, box.left, box.bottom, box.right, box.top, 4.0f);
    const double scan_ink = ink_darkness(before);
    const double drawn_ink = ink_darkness(after);
    std::printf("%s %d dpi skew %g: ink darkness scan %.1f, drawn %.1f; %s\n", source.filename().c_str(), dpi, skew,
                scan_ink, drawn_ink, note.c_str());
    // Drawn from the page's letters alone, the line is as dark as the scan was.
    if (letters_named_missing(note).empty()) {
      scan_darkness += scan_ink;
      drawn_darkness += drawn_ink;
      ++lines_in_page_letters;
    }

    const fs::path saved = dir.path / (id + ".pdf");
    const std::vector<unsigned char> bytes = document_bytes(document);
    write_bytes(saved, std::string(bytes.begin(), bytes.end()));
    const double top = height - box.top, bottom = height - box.bottom;
    const std::string read = tesseract_reads_across(saved, top - 3, bottom + 3, dir.path);
    const bool reads_back = letters_and_digits(read).find(letters_and_digits(text)) != std::string::npos;
    reads_back_count += reads_back;
    if (!reads_back) std::printf("  tesseract read \"%s\" for \"%s\"\n", read.c_str(), text.c_str());
  }

  int count = 0;
  int tried = 0;
  int lines = 0;
  int lines_missing = 0;
  int letters_never_cut = 0;
  int letters_not_read = 0;
  int known_lacks = 0;
  int reads_back_count = 0;
  double scan_darkness = 0;
  double drawn_darkness = 0;
  int lines_in_page_letters = 0;
};

TEST_F(ProducerScanLetters, OwnWordsLackNoLetterAndKeepTheScansInk) {
  const std::vector<fs::path> pdfs = producer_pdfs_with_visible_text(FOLVANE_PRODUCER_PDF_DIR);
  ASSERT_GE(pdfs.size(), 8u) << "the producer_pdfs target made the producers' files";
  for (const fs::path& pdf : pdfs) {
    ASSERT_NO_FATAL_FAILURE(replace_lines(pdf, 300, 0));
    ASSERT_NO_FATAL_FAILURE(replace_lines(pdf, 200, 1));
  }
  std::printf("lines replaced %d of %d, naming a letter the page read %d (never cut from the line %d), letters "
              "named that the page never read %d, known limits %d of %zu, read back by tesseract %d\n",
              lines, tried, lines_missing, letters_never_cut, letters_not_read, known_lacks, std::size(kKnownLacks),
              reads_back_count);
  // A line the recogniser cannot read is passed over; a pick that stopped reading would pass all.
  EXPECT_GE(lines * 10, tried * 9) << "nine lines in ten are read and replaced";
  EXPECT_GE(reads_back_count * 10, lines * 9);
  // Letters scaled to another size are resampled, which softens a line a little either way; over
  // all the lines the drawn ink is as dark as the scan's.
  std::printf("mean ink darkness over %d lines drawn wholly in the page's letters: scan %.1f, drawn %.1f\n",
              lines_in_page_letters, scan_darkness / std::max(lines_in_page_letters, 1),
              drawn_darkness / std::max(lines_in_page_letters, 1));
  EXPECT_NEAR(drawn_darkness, scan_darkness, 0.1 * scan_darkness);
  // The note names no letter the page read, but for the known limits above.
  EXPECT_EQ(lines_missing, 0) << "lines whose note names a letter the page read";
  EXPECT_EQ(letters_never_cut, 0);
}

}  // namespace
}  // namespace pdf_engine::testing
