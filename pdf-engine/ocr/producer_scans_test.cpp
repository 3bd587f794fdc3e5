// Text read from scans of the producers' PDFs (200 and 300 dpi, straight and fed 1° askew, with
// light noise): the installed family matched to each line whose source font is known has the
// source's class (serif, sans or mono) and weight. The figures are printed for every scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "fonts/font_matching.hpp"
#include "ocr/measured_lines.hpp"
#include "testing/ocr_test_pages.hpp"
#include "ocr/ocr_words.hpp"
#include "ocr/text_recognition.hpp"

namespace pdf_engine::testing {
namespace {

constexpr float kReadScale = 4.0f;

struct SourceFace {
  FontClass font_class;
  bool bold;
  bool operator==(const SourceFace&) const = default;
};

// The class and weight of a page font by its base name; none for a face of no plain class (a
// script face, the recogniser's invisible font).
std::optional<SourceFace> source_face(std::string name) {
  if (const auto plus = name.find('+'); plus != std::string::npos) name = name.substr(plus + 1);
  struct Family {
    const char* prefix;
    FontClass font_class;
  };
  // Longer names first: DejaVuSansMono is no DejaVuSans.
  const Family families[] = {
      {"DejaVuSansMono", FontClass::Mono}, {"LiberationMono", FontClass::Mono}, {"Courier", FontClass::Mono},
      {"DejaVuSerif", FontClass::Serif},   {"LiberationSerif", FontClass::Serif}, {"Times", FontClass::Serif},
      {"DejaVuSans", FontClass::Sans},     {"LiberationSans", FontClass::Sans}, {"Helvetica", FontClass::Sans},
  };
  for (const Family& family : families) {
    if (name.rfind(family.prefix, 0) == 0) return SourceFace{family.font_class, name.find("Bold") != std::string::npos};
  }
  return std::nullopt;
}

// The one face of all the line's characters, or none when they differ or one is unknown.
std::optional<SourceFace> line_face(const ReadLine& line) {
  std::optional<SourceFace> face;
  for (const std::string& font : line.fonts) {
    const auto this_face = source_face(font);
    if (!this_face || (face && !(*face == *this_face))) return std::nullopt;
    face = this_face;
  }
  return face;
}

const char* class_name(FontClass font_class) {
  switch (font_class) {
    case FontClass::Sans: return "sans";
    case FontClass::Serif: return "serif";
    case FontClass::Mono: return "mono";
  }
  return "?";
}

struct Tally {
  int lines = 0;
  int class_right = 0;
  int weight_right = 0;
};

class ProducerScans : public EngineTest {
 protected:
  // Every line of the scan's first page whose source face is known, matched as a click on its
  // middle would match it; the wrong ones are printed.
  void match_lines(const fs::path& source, int dpi, double skew, Tally& tally) {
    const fs::path scan = scanned_pdf(source, 1, dpi, FOLVANE_OCR_TEST_CACHE, skew);
    Document& document = open_test_document(state, "pdf_" + std::to_string(++count), scan, dir.path / "undo");
    const RegionPicture page = render_whole_page(document, 0, kReadScale);
    auto recognised = recognize_region(page.pixels.data(), page.width, page.height, page.scale);
    ASSERT_TRUE(recognised) << error_text(recognised.error());
    const double width = page.width / page.scale, height = page.height / page.scale;
    Tally here;
    for (const ReadLine& line : read_lines_with_mutool(source, 1)) {
      const auto face = line_face(line);
      if (!face || letters_and_digits(line.text).size() < 6) continue;
      const PagePoint middle =
          skewed_point({(line.left + line.right) / 2, height - (line.top + line.baseline) / 2}, width, height, skew);
      const auto run = hit_test_char(*recognised, static_cast<float>(middle.x * page.scale),
                                     static_cast<float>((height - middle.y) * page.scale));
      if (!run) continue;
      const std::vector<MeasuredLine> measured = measure_ocr_lines({*run}, bgra_view(page));
      if (measured.size() != 1) continue;
      // A run that reaches into other text (a neighbouring cell) has no one source face.
      const std::string read = letters_and_digits(measured[0].text);
      const std::string want = letters_and_digits(line.text);
      if (read.size() > want.size() * 13 / 10 || read.size() * 2 < want.size()) continue;
      const InkAnalysis& analysis = measured[0].analysis;
      const auto match = match_installed_font(fonts(), measured[0].text, analysis, analysis.baseline - analysis.top);
      ++here.lines;
      const KnownFamily* row = match ? match->family : nullptr;
      const bool class_right = row != nullptr && row->font_class == face->font_class;
      const bool weight_right = row != nullptr && row->bold == face->bold;
      here.class_right += class_right;
      here.weight_right += weight_right;
      if (!class_right || !weight_right) {
        std::printf("  %s %d dpi skew %g: %s%s read as %s: \"%s\"\n", source.filename().c_str(), dpi, skew,
                    class_name(face->font_class), face->bold ? " bold" : "",
                    row != nullptr ? std::string(row->key).c_str() : "nothing", measured[0].text.c_str());
      }
    }
    std::printf("%s %d dpi skew %g: %d lines, class right %d, weight right %d\n", source.filename().c_str(), dpi,
                skew, here.lines, here.class_right, here.weight_right);
    tally.lines += here.lines;
    tally.class_right += here.class_right;
    tally.weight_right += here.weight_right;
  }

  const FontIndex& fonts() {
    if (!index) index = scan_system_fonts();
    return *index;
  }

  std::optional<FontIndex> index;
  int count = 0;
};

TEST_F(ProducerScans, MatchedFamiliesHaveTheSourcesClassAndWeight) {
  const std::vector<fs::path> pdfs = producer_pdfs_with_visible_text(FOLVANE_PRODUCER_PDF_DIR);
  ASSERT_GE(pdfs.size(), 8u) << "the producer_pdfs target made the producers' files";
  Tally tally;
  for (const fs::path& pdf : pdfs) {
    for (const int dpi : {200, 300}) {
      for (const double skew : {0.0, 1.0}) ASSERT_NO_FATAL_FAILURE(match_lines(pdf, dpi, skew, tally));
    }
  }
  std::printf("all: %d lines, class right %d (%.1f %%), weight right %d (%.1f %%)\n", tally.lines,
              tally.class_right, 100.0 * tally.class_right / std::max(tally.lines, 1), tally.weight_right,
              100.0 * tally.weight_right / std::max(tally.lines, 1));
  ASSERT_GE(tally.lines, 100);
  // Where the class still goes wrong: lines of figures alone (a table's amounts look alike in
  // most faces), lines with raised figures, and groff's Times on lines set askew.
  EXPECT_GE(tally.class_right * 100, tally.lines * 95);
  EXPECT_GE(tally.weight_right * 100, tally.lines * 98);
}

}  // namespace
}  // namespace pdf_engine::testing
