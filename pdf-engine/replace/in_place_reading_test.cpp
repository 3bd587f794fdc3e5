// A line rewritten in place on pages real producers wrote, judged where the reader looks: the
// saved page read back by pdftotext word by word inside the line's band reads the new text, no
// two words of the band lie over each other, and the line keeps to its measure.
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "editor/document_page.hpp"
#include "editor/engine_test_support.hpp"
#include "editor/save_document.hpp"
#include "fonts/font_subset.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/producer_page_test.hpp"
#include "testing/line_read_back.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"
#include "text/text_runs.hpp"
#include "text/unicode_text.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using app_core::Align;
using app_core::Block;

const fs::path kProducers = FOLVANE_PRODUCER_PDF_DIR;
const fs::path kCorpus = FOLVANE_CORPUS_DIR;

using testing::ReadWord;

std::string joined(const std::vector<ReadWord>& words) {
  std::string out;
  for (const ReadWord& w : words) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

class InPlaceReading : public testing::ProducerPageTest {
 protected:
  void open(const fs::path& file) {
    ProducerPageTest::open(file);
    if (HasFatalFailure()) return;
    file_ = file;
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    page_runs = collect_text_runs(pdfium(), loaded->get());
  }
  // The line through the first word (from the top) that pdftotext reads holding `inside`: picked
  // at its middle, or, with `across`, dragged across from x from to x to as a user takes a whole
  // line (visible-box points).
  Block pick_line_with(const std::string& inside, std::optional<std::pair<float, float>> across = std::nullopt) {
    for (const ReadWord& word : testing::pdftotext_words(file_, 0).words) {
      if (word.text.find(inside) == std::string::npos) continue;
      const float middle = (word.bottom + word.top) / 2;
      const app_core::Area area =
          across ? app_core::Area{app_core::RectArea{app_core::Rect{across->first, word.bottom, across->second, word.top}}}
                 : app_core::Area{app_core::PointArea{(word.left + word.right) / 2, middle}};
      auto picked = pick(state, "pdf_1", 0, area);
      EXPECT_TRUE(picked && picked->block);
      return picked && picked->block ? *picked->block : Block{};
    }
    ADD_FAILURE() << "no word holds " << inside;
    return Block{};
  }
  // The line's text replaced through the driver, which must take the first attempt, in place.
  EngineResult<app_core::EditReply> replace_in_place(const Block& block, const std::string& text) {
    std::optional<ReplaceStrategy> accepted;
    const ReplaceAttempt real = default_replace_attempt();
    auto reply = replace(state, "pdf_1", block, {text}, Align::Left, [&](EngineState& s, AttemptRequest request) {
      accepted = request.strategy;
      return real(s, std::move(request));
    });
    if (reply) {
      EXPECT_EQ(accepted, ReplaceStrategy::InPlace);
    }
    return reply;
  }
  // The base name of an object's font (subset tag included).
  std::string font_name(std::size_t object) {
    for (const TextRun& run : page_runs)
      if (run.object == object) return run.font_key.substr(0, run.font_key.find(' '));
    return "";
  }
  std::vector<TextRun> runs_on(float baseline) {
    auto loaded = load_document_page(pdfium(), state.documents.at("pdf_1").pdf.handle(), 0);
    std::vector<TextRun> on;
    for (TextRun& run : collect_text_runs(pdfium(), loaded->get()))
      if (std::fabs(run.baseline - baseline) < 1 && !run.text.empty()) on.push_back(std::move(run));
    return on;
  }
  fs::path saved(const std::string& name) {
    const fs::path out = temp / name;
    EXPECT_TRUE(save_document(state, "pdf_1", out));
    return out;
  }
  // The words pdftotext reads across the middle of a line (its rect as picked) between x from
  // and to, left to right; visible-box points, y up. `height`: the page's.
  std::vector<ReadWord> band_words(const fs::path& file, const app_core::Rect& line, double from, double to,
                                   float* height = nullptr) {
    const testing::ReadPage read = testing::pdftotext_words(file, 0);
    if (height) *height = read.height;
    const double middle = (line.bottom + line.top) / 2;
    std::vector<ReadWord> in_band;
    for (const ReadWord& w : read.words) {
      if (w.bottom <= middle && middle <= w.top && w.right > from && w.left < to) in_band.push_back(w);
    }
    std::stable_sort(in_band.begin(), in_band.end(),
                     [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
    return in_band;
  }

  fs::path file_;
  std::vector<TextRun> page_runs;
};

// groff through Ghostscript spaces the first letters of some words with a letter spacing of
// their own (Tc) and justifies each show with a word spacing (Tw); new text written into such a
// show is set at the font's own advances, so it neither spreads nor runs past the measure.
// LibreOffice starts the run after a bold or italic word with its blank; the blank stays.
// Chromium writes a glyph per show.
TEST_F(InPlaceReading, OneWordChangedReadsAsTypedAndKeepsItsMeasure) {
  struct Case {
    const char* file;
    std::string inside;    // a word of the line to pick
    std::string from, to;  // the change typed into the line as the page reads
    double column_left, column_right;  // the words of the line, visible-box points
    double grows_at_most;  // points: what the longer word needs at the font's advances, and a point
  } cases[] = {
      {"groff/man-ps2pdf.pdf", "tell", "low water", "low waters", 0, 612, 5},
      {"groff/man-ps2pdf.pdf", "Print", "for the harbour named", "for each harbour named", 0, 612, 8},
      {"groff/harbour-ps2pdf.pdf", "dries", "dries", "empties", 0, 300, 15},
      {"libreoffice/spacing.pdf", "hall", "the stairs", "the landing", 0, 420, 12},
      {"libreoffice/spacing.pdf", "stay", "second", "third", 0, 420, 1},
      {"chromium/header.pdf", "checked", "Please", "Kindly", 0, 420, 3},
      // Chromium's print header: a word put in before the next word of the title.
      {"chromium/notice.pdf", "Harbour", "Harbour office", "Harbour main office", 0, 420, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.to);
    open(kProducers / c.file);
    const Block block = pick_line_with(c.inside, std::pair<float, float>(c.column_left + 1, c.column_right - 1));
    ASSERT_EQ(block.lines.size(), 1u);
    const auto before = band_words(saved("before.pdf"), block.lines[0].rect, c.column_left, c.column_right);
    ASSERT_FALSE(before.empty());
    const double old_right = before.back().right;
    std::string text = joined(before);
    ASSERT_NE(text.find(c.from), std::string::npos) << text;
    text.replace(text.find(c.from), c.from.size(), c.to);

    auto reply = replace_in_place(block, text);
    ASSERT_TRUE(reply) << error_text(reply.error());
    const fs::path file = saved("after.pdf");
    const auto after = band_words(file, block.lines[0].rect, c.column_left, c.column_right);
    EXPECT_EQ(joined(after), text) << "was: " << joined(before);
    const auto reading = testing::judge_edited_lines(testing::pdftotext_words(file, 0), block, {text});
    EXPECT_FALSE(reading.words_overlap) << reading.problem;
    // The line grows by no more than its longer word needs.
    ASSERT_FALSE(after.empty());
    EXPECT_LE(after.back().right - old_right, c.grows_at_most);
  }
}

// Chromium sets each glyph of a line as a show of its own. A box a user drags through the middle
// of an amount's digits lies above the ink of its full stop; the stop is still part of the
// amount picked, so the replaced amount keeps no old glyph beside the new one. The words after a
// shorter amount follow it whole, though glyphs inside them line up with glyphs of other lines.
TEST_F(InPlaceReading, ABoxDraggedThroughAnAmountsDigitsTakesItsFullStop) {
  struct Case {
    int occurrence;    // which "£213.50" from the top: the table's cell, the paragraph's word
    std::string to;    // in the page font's digits
    std::string rest;  // what the line reads after the amount
  } cases[] = {{0, "£250.00", ""}, {1, "£97.25", " was due on 3 March 2024."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    open(kProducers / "chromium/invoice.pdf");
    std::vector<ReadWord> amounts;
    for (const ReadWord& word : testing::pdftotext_words(file_, 0).words)
      if (word.text == "£213.50") amounts.push_back(word);
    ASSERT_GT(amounts.size(), static_cast<std::size_t>(c.occurrence));
    const ReadWord amount = amounts[static_cast<std::size_t>(c.occurrence)];
    // The word's box runs from the font's descender to its ascender: its middle is the digits'.
    const float middle = (amount.bottom + amount.top) / 2, reach = 0.1f * (amount.top - amount.bottom);
    auto picked = pick(state, "pdf_1", 0,
                       app_core::RectArea{app_core::Rect{amount.left - 1, middle - reach, amount.right + 1, middle + reach}});
    ASSERT_TRUE(picked && picked->block);
    const Block block = *picked->block;
    ASSERT_EQ(block.lines.size(), 1u);
    EXPECT_EQ(block.lines[0].text, "£213.50");
    const auto rest_before = band_words(file_, block.lines[0].rect, amount.right, 420);

    auto reply = replace(state, "pdf_1", block, {c.to}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    const fs::path file = saved("after.pdf");
    const auto after = band_words(file, block.lines[0].rect, amount.left - 2, 420);
    EXPECT_EQ(joined(after), c.to + c.rest);
    // The words after it keep their gaps.
    ASSERT_EQ(after.size(), rest_before.size() + 1);
    for (std::size_t i = 1; i < rest_before.size(); ++i)
      EXPECT_NEAR(after[i + 1].left - after[i].right, rest_before[i].left - rest_before[i - 1].right, 0.2) << after[i + 1].text;
    const auto reading = testing::judge_edited_lines(testing::pdftotext_words(file, 0), block, {c.to});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
  }
}

// pdfTeX sets a caption "(d) ℝ²" as three shows, the exponent on a baseline of its own. When the
// caption's label grows, the ℝ after it moves along and its exponent goes with it, in the page's
// font or in an installed one.
TEST_F(InPlaceReading, AnExponentMovesWithTheLetterItIsSetOn) {
  const fs::path file = kCorpus / "009-pdflatex-geotopo/GeoTopo-komprimiert.pdf";
  const int page = 2;
  // The caption's "R" (ℝ) and the "2" set on it, as pdftotext reads them.
  auto base_and_exponent = [](const testing::ReadPage& read, float after) {
    const ReadWord *base = nullptr, *exponent = nullptr;
    for (const ReadWord& w : read.words)
      if (w.text == "R" && w.left > after && w.left < after + 30 && (!base || w.left < base->left)) base = &w;
    for (const ReadWord& w : read.words)
      if (base && w.text == "2" && std::fabs(w.left - base->right) < 3) exponent = &w;
    return std::pair{base, exponent};
  };
  for (const std::string to : {"(dd)", "Ωж☃"}) {
    SCOPED_TRACE(to);
    open(file);
    const testing::ReadPage before = testing::pdftotext_words(file, page);
    auto label = std::find_if(before.words.begin(), before.words.end(), [](const ReadWord& w) { return w.text == "(d)"; });
    ASSERT_NE(label, before.words.end());
    const auto [old_base, old_exponent] = base_and_exponent(before, label->right);
    ASSERT_TRUE(old_base && old_exponent);
    auto picked = pick(state, "pdf_1", page,
                       app_core::PointArea{(label->left + label->right) / 2, (label->bottom + label->top) / 2});
    ASSERT_TRUE(picked && picked->block);
    ASSERT_EQ(picked->block->lines.size(), 1u);
    ASSERT_EQ(picked->block->lines[0].text, "(d)");
    auto reply = replace(state, "pdf_1", *picked->block, {to}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());

    const testing::ReadPage after = testing::pdftotext_words(saved("after.pdf"), page);
    const auto [base, exponent] = base_and_exponent(after, label->left + 5);
    ASSERT_TRUE(base && exponent);
    EXPECT_GT(base->left, old_base->left + 1) << "the base moved along";
    EXPECT_NEAR(exponent->left - base->left, old_exponent->left - old_base->left, 0.05);
    EXPECT_NEAR(exponent->bottom, old_exponent->bottom, 0.05);
    const auto reading = testing::judge_edited_lines(after, *picked->block, {to});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
  }
}

// A page in a CFF-based OpenType font (a subset of a real one) embedded as a CID font whose own
// CMap is not the identity: two-byte codes 0x1000 + the glyph's number.
std::string cid_cff_page(const std::string& line) {
  const fs::path file = "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf";
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file << " (fonts-urw-base35)";
  const FontBytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u32string chars;
  for (unsigned char c : line) chars += static_cast<char32_t>(c);
  auto subset = subset_font_for_text(whole, chars);
  EXPECT_TRUE(std::holds_alternative<FontBytes>(subset));
  const FontBytes program = std::holds_alternative<FontBytes>(subset) ? std::get<FontBytes>(subset) : whole;

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(program.data()), static_cast<unsigned>(program.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  char hex[8];
  std::string shown, to_unicode_entries;
  int entries = 0;
  std::set<hb_codepoint_t> mapped;
  for (unsigned char c : line) {
    hb_codepoint_t glyph = 0;
    EXPECT_TRUE(hb_font_get_nominal_glyph(font, c, &glyph)) << c;
    std::snprintf(hex, sizeof hex, "%04X", 0x1000 + glyph);
    shown += hex;
    if (mapped.insert(glyph).second) {
      to_unicode_entries += "<" + std::string(hex) + "> <" + [&] {
        char u[8];
        std::snprintf(u, sizeof u, "%04X", c);
        return std::string(u);
      }() + ">\n";
      ++entries;
    }
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);

  const std::string content = "BT /F1 16 Tf 72 700 Td <" + shown + "> Tj ET";
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
      "/CMapName /Shifted-H def /CMapType 1 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "1 begincidrange <1000> <1FFF> 0 endcidrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  const std::string to_unicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Shifted-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
      std::to_string(entries) + " beginbfchar\n" + to_unicode_entries + "endbfchar endcmap end end";
  const std::string name = "/KLMNOP+NimbusMonoPS-Regular";
  auto stream = [](const std::string& keys, const std::string& data) {
    return "<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  return testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> >>",
                   stream("", content),
                   "<< /Type /Font /Subtype /Type0 /BaseFont " + name +
                       " /Encoding 6 0 R /DescendantFonts [7 0 R] /ToUnicode 8 0 R >>",
                   stream("/Type /CMap /CMapName /Shifted-H /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
                          "/Supplement 0 >>",
                          cmap),
                   "<< /Type /Font /Subtype /CIDFontType0 /BaseFont " + name +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                       "/FontDescriptor 9 0 R /DW 600 >>",
                   stream("", to_unicode),
                   "<< /Type /FontDescriptor /FontName " + name +
                       " /Flags 5 /FontBBox [-100 -250 700 850] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                       "/CapHeight 600 /StemV 80 /FontFile3 10 0 R >>",
                   stream("/Subtype /OpenType", std::string(program.begin(), program.end()))});
}

// The ink of a picture (one pixel per point) inside a word's box, column by column.
bool has_ink(const testing::Picture& picture, double left, double top, double right, double bottom) {
  for (int y = std::max(0, static_cast<int>(top)); y < std::min(picture.height, static_cast<int>(std::ceil(bottom))); ++y)
    for (int x = std::max(0, static_cast<int>(left)); x < std::min(picture.width, static_cast<int>(std::ceil(right))); ++x)
      if (picture.at(x, y)[0] < 128) return true;
  return false;
}

// cairo sets a ligature (ffl, ffi, fl) as a glyph of a second subset of the line's font. A click
// on a word holding one takes the words around it in that font, not the letters before the
// ligature alone, and the line changed there reads back as typed.
TEST_F(InPlaceReading, AClickOnAWordWithALigatureTakesTheWholePhrase) {
  open(kProducers / "cairo-pango/cairo-ligatures.pdf");
  const Block block = pick_line_with("waffles");
  ASSERT_EQ(block.lines.size(), 1u);
  const auto before = band_words(file_, block.lines[0].rect, 0, 420);
  EXPECT_EQ(compatibility_composed(block.lines[0].text), joined(before));
  ASSERT_EQ(joined(before), "waffles fill five offices; the official flag");
  const std::string typed = "flaws fill five offices; the official flag";
  auto reply = replace_in_place(block, typed);
  ASSERT_TRUE(reply) << error_text(reply.error());
  const fs::path file = saved("after.pdf");
  EXPECT_EQ(joined(band_words(file, block.lines[0].rect, 0, 420)), typed);
  const auto reading = testing::judge_edited_lines(testing::pdftotext_words(file, 0), block, {typed});
  EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
}

// Chromium sets a superscript a little smaller and raised off its line, a glyph per show; the
// word after it stands on the line's own baseline. A longer raised word, in the page's font or
// with characters it lacks, moves the words of its line along (the lowered word among them
// keeping its place below the baseline), and nothing off that line changes.
TEST_F(InPlaceReading, ARaisedWordThatGrowsMovesTheWordsOfItsLineAlong) {
  for (const std::string to : {"praised", "raised Ωж☃", "Ωж☃Ωж☃"}) {
    SCOPED_TRACE(to);
    open(kProducers / "chromium/article.pdf");
    const Block block = pick_line_with("raised");
    ASSERT_EQ(block.lines.size(), 1u);
    ASSERT_EQ(block.lines[0].text, "raised");
    const fs::path plain = saved("before.pdf");
    // Read across the middle of the line the raised word sits on: that of the "or" after it.
    app_core::Rect line = block.lines[0].rect;
    for (const ReadWord& w : testing::pdftotext_words(plain, 0).words)
      if (w.text == "or" && w.left > line.right && w.left < line.right + 10) line.bottom = w.bottom, line.top = w.top;
    const auto before = band_words(plain, line, 200, 420);
    ASSERT_EQ(joined(before), "and raised or lowered words.");

    auto reply = replace_in_place(block, to);
    ASSERT_TRUE(reply) << error_text(reply.error());
    const fs::path file = saved("after.pdf");
    const auto after = band_words(file, line, 200, 420);
    EXPECT_EQ(joined(after), "and " + to + " or lowered words.");
    const auto reading = testing::judge_edited_lines(testing::pdftotext_words(file, 0), block, {to});
    EXPECT_TRUE(reading.reads_typed && !reading.words_overlap) << reading.problem;
    // The words after it moved along, each keeping its gap and its height.
    ASSERT_GE(after.size(), 4u);
    EXPECT_GT(after[after.size() - 3].left, before[2].left + 1) << "\"or\" moved along";
    for (std::size_t k = 1; k <= 3; ++k) {
      const ReadWord &was = before[before.size() - k], &now = after[after.size() - k];
      EXPECT_NEAR(now.bottom, was.bottom, 0.05) << now.text;
      if (k < 3) {
        EXPECT_NEAR(now.left - after[after.size() - k - 1].right, was.left - before[before.size() - k - 1].right, 0.2) << now.text;
      }
    }

    // Poppler draws every row off the line as before, and ink where each new word stands.
    const testing::Picture drawn_before = testing::render_with_poppler(plain, 1), drawn = testing::render_with_poppler(file, 1);
    ASSERT_TRUE(drawn.width > 0 && drawn.width == drawn_before.width && drawn.height == drawn_before.height);
    float line_top = 0, line_bottom = drawn.height;
    for (const ReadWord& w : after) line_top = std::fmax(line_top, w.top), line_bottom = std::fmin(line_bottom, w.bottom);
    int changed_off_line = 0;
    for (int y = 0; y < drawn.height; ++y) {
      if (y + 1 >= drawn.height - line_top && y <= drawn.height - line_bottom) continue;
      for (int x = 0; x < drawn.width; ++x)
        for (int k = 0; k < 3; ++k) changed_off_line += std::abs(drawn.at(x, y)[k] - drawn_before.at(x, y)[k]) > 40;
    }
    EXPECT_EQ(changed_off_line, 0);
    for (std::size_t k = 1; k + 3 < after.size(); ++k) {
      const ReadWord& w = after[k];
      EXPECT_TRUE(has_ink(drawn, w.left, drawn.height - w.top, w.right, drawn.height - w.bottom)) << w.text;
    }
  }
}

// Reordering a line's words in the page's own font draws every glyph where it is placed and reads
// back as typed, whatever kind of font the page embeds; a character the font cannot write gives
// up the page's font honestly rather than drawing nothing.
TEST_F(InPlaceReading, ReorderedWordsDrawEveryGlyphInEachFontKind) {
  struct Case {
    const char* what;
    fs::path file;
    std::string inside;
    std::string text;
  } cases[] = {
      {"a Type1C subset with the Mac encoding and no ToUnicode map", kProducers / "ghostscript/fonts.pdf", "ABC",
       "0123% ABC-()"},
      {"its digits", kProducers / "ghostscript/fonts.pdf", "Caf", "145873 110 cr\u00e8me Caf\u00e9"},
      {"a symbolic TrueType subset", kProducers / "ghostscript/fonts.pdf", "Free", "145873 Software Free The"},
      {"a CFF OpenType font as a CID font with a CMap of its own", temp / "cid.pdf", "Free", "Software Free The"},
  };
  testing::write_pdf(temp.path(), "cid.pdf", cid_cff_page("The Free Software"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(c.file);
    const Block block = pick_line_with(c.inside);
    ASSERT_EQ(block.lines.size(), 1u);
    const std::string font = font_name(block.lines[0].objects.front());
    auto reply = replace(state, "pdf_1", block, {c.text}, Align::Left);
    ASSERT_TRUE(reply) << error_text(reply.error());
    // Still the page's own font, subset and all: every character of the text is in it.
    for (const TextRun& run : runs_on(block.lines[0].baseline)) EXPECT_EQ(run.font_key.rfind(font, 0), 0u) << run.font_key;
    const fs::path after = saved("after.pdf");
    float height = 0;
    const auto words = band_words(after, block.lines[0].rect, 0, 612, &height);
    EXPECT_EQ(joined(words), c.text);
    const auto reading = testing::judge_edited_lines(testing::pdftotext_words(after, 0), block, {c.text});
    EXPECT_FALSE(reading.words_overlap) << reading.problem;
    const testing::Picture picture = testing::render_with_poppler(after, 1);
    ASSERT_GT(picture.width, 0);
    for (const ReadWord& w : words) {
      // Each glyph's share of its word's box holds ink.
      const std::u32string glyphs = utf8_code_points(w.text);
      const double step = (w.right - w.left) / static_cast<double>(glyphs.size());
      for (std::size_t g = 0; g < glyphs.size(); ++g) {
        EXPECT_TRUE(has_ink(picture, w.left + g * step, height - w.top, w.left + (g + 1) * step, height - w.bottom))
            << "glyph " << g << " of " << w.text;
      }
    }
  }
}

// LibreOffice writes a bold label and the words after it as two shows, the blank between them at
// the end of the one or the start of the other. The picked words do not show that blank, so a
// change to either side keeps it: the line still reads the label, a blank, then the words.
TEST_F(InPlaceReading, TheBlankAfterABoldLabelStaysWhicheverSideChanges) {
  struct Case {
    std::string inside;  // the word clicked, or the line's first word for a line dragged across
    bool whole_line;
    std::string from, to;
    std::string reads;  // the whole line afterwards
  } cases[] = {
      {"Lena", false, "Lena", "Anna", "From: Facilities Office, Anna Brandt"},
      {"From:", true, "Lena", "Anna", "From: Facilities Office, Anna Brandt"},
      {"From:", false, "From:", "By:", "By: Facilities Office, Lena Brandt"},
      {"staff", false, "All", "Every", "To: Every staff of the north wing"},
      {"To:", false, "To:", "Cc:", "Cc: All staff of the north wing"},
      {"To:", true, "north", "south", "To: All staff of the south wing"},
      {"March,", false, "14", "15", "Date: 15 March, at the front desk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inside + (c.whole_line ? " (line)" : "") + ": " + c.to);
    open(kProducers / "libreoffice/labels.pdf");
    const Block block = c.whole_line ? pick_line_with(c.inside, std::pair<float, float>(1, 419)) : pick_line_with(c.inside);
    ASSERT_EQ(block.lines.size(), 1u);
    std::string text = block.lines[0].text;
    ASSERT_NE(text.find(c.from), std::string::npos) << text;
    text.replace(text.find(c.from), c.from.size(), c.to);
    auto reply = replace_in_place(block, text);
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(joined(band_words(saved("after.pdf"), block.lines[0].rect, 0, 420)), c.reads);
  }
}

}  // namespace
}  // namespace pdf_engine
