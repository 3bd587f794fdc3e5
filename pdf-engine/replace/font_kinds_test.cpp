// Words reordered in the page's own font, on small pages made for the kinds of font real files
// embed without a Unicode map: every typed character drawn where it stands and every blank a
// blank of the line's own size, as Poppler draws and pdftotext reads the saved page.
#include <gtest/gtest.h>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "editor/engine_test_support.hpp"
#include "editor/save_document.hpp"
#include "fonts/font_subset.hpp"
#include "fonts/unicode_text.hpp"
#include "replace/replace_driver.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/engine_fixture.hpp"
#include "testing/line_read_back.hpp"
#include "testing/temp_folder.hpp"
#include "text/pick.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using testing::ReadWord;

constexpr float kSize = 16;

std::string stream(const std::string& keys, const std::string& data) {
  return "<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// ---- A compact font program (Type1C) made byte by byte ----

void card16(std::string& out, unsigned v) { out += static_cast<char>(v >> 8), out += static_cast<char>(v & 0xFF); }

// A CFF INDEX with four-byte offsets.
std::string cff_index(const std::vector<std::string>& items) {
  std::string out;
  card16(out, static_cast<unsigned>(items.size()));
  if (items.empty()) return out;
  out += static_cast<char>(4);
  uint32_t offset = 1;
  auto put = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  };
  put(offset);
  for (const std::string& item : items) put(offset += static_cast<uint32_t>(item.size()));
  for (const std::string& item : items) out += item;
  return out;
}

// A DICT or charstring number as a five-byte (DICT) or three-byte (charstring) integer.
std::string dict_int(int32_t v) {
  std::string out(1, static_cast<char>(29));
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
  return out;
}
std::string char_int(int v) {
  std::string out(1, static_cast<char>(28));
  out += static_cast<char>((v >> 8) & 0xFF), out += static_cast<char>(v & 0xFF);
  return out;
}

// The standard string of a character's glyph name.
int standard_sid(char32_t c) {
  if (c >= U'A' && c <= U'Z') return 34 + static_cast<int>(c - U'A');
  if (c >= U'a' && c <= U'z') return 66 + static_cast<int>(c - U'a');
  if (c >= U'0' && c <= U'9') return 17 + static_cast<int>(c - U'0');
  static const std::map<char32_t, int> others = {{U' ', 1},  {U'%', 6},  {U'\u2019', 8}, {U'(', 9},
                                                 {U')', 10}, {U',', 13}, {U'-', 14},     {U'.', 15}};
  auto found = others.find(c);
  return found == others.end() ? 0 : found->second;
}

// A subset as office suites embed it: a glyph per character of `chars` (a box, nothing for the
// blank), numbered from 1, and a built-in encoding that gives glyph n the code n.
std::string type1c_program(const std::u32string& chars) {
  std::vector<std::string> charstrings{std::string(1, static_cast<char>(14))};  // .notdef: endchar
  std::string charset(1, '\0'), encoding(1, '\0');
  encoding += static_cast<char>(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) {
    card16(charset, static_cast<unsigned>(standard_sid(chars[i])));
    encoding += static_cast<char>(i + 1);
    std::string glyph = char_int(500);  // width
    if (chars[i] != U' ')
      glyph += char_int(60) + char_int(0) + std::string(1, 21) + char_int(380) + char_int(650) + char_int(-380) +
               std::string(1, 6);  // rmoveto, hlineto (a box)
    glyph += std::string(1, 14);
    charstrings.push_back(glyph);
  }
  const std::string priv = dict_int(0) + std::string(1, 20);  // defaultWidthX 0
  // Header, names and strings, then the top dictionary with fixed-size offsets.
  const std::string header("\x01\x00\x04\x04", 4);
  const std::string names = cff_index({"ABCDEF+Test"});
  const std::string strings = cff_index({});
  const std::string globals = cff_index({});
  auto top_dict = [&](int32_t charset_at, int32_t encoding_at, int32_t glyphs_at, int32_t private_at) {
    return dict_int(charset_at) + std::string(1, 15) + dict_int(encoding_at) + std::string(1, 16) + dict_int(glyphs_at) +
           std::string(1, 17) + dict_int(static_cast<int32_t>(priv.size())) + dict_int(private_at) + std::string(1, 18);
  };
  const size_t top_size = cff_index({top_dict(0, 0, 0, 0)}).size();
  const int32_t charset_at = static_cast<int32_t>(header.size() + names.size() + top_size + strings.size() + globals.size());
  const int32_t encoding_at = charset_at + static_cast<int32_t>(charset.size());
  const int32_t glyphs_at = encoding_at + static_cast<int32_t>(encoding.size());
  const std::string glyphs = cff_index(charstrings);
  const int32_t private_at = glyphs_at + static_cast<int32_t>(glyphs.size());
  return header + names + cff_index({top_dict(charset_at, encoding_at, glyphs_at, private_at)}) + strings + globals +
         charset + encoding + glyphs + priv;
}

// ---- The pages ----

struct FontPage {
  std::string pdf;
  std::string line;  // as typed: the words of the one line the page shows
};

// A PDF string of one-byte codes.
std::string pdf_string(const std::string& codes) {
  std::string out = "(";
  for (char c : codes) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

// How a page sets its line's words apart.
enum class Blanks { Glyphs, ShowGaps, ObjectMoves };

// The line's words in the content: one show with the blanks as glyphs, one show with gaps of
// `gap_thousandths` between the words, or each word an object of its own moved that far from the
// last one's end (`width_of` gives a code's width).
std::string line_content(const std::vector<std::string>& word_codes, Blanks blanks, int gap_thousandths = 0,
                         const std::function<int(char)>& width_of = {}) {
  const std::string start = "BT /F1 " + std::to_string(static_cast<int>(kSize)) + " Tf ";
  std::string out;
  if (blanks == Blanks::Glyphs) {
    std::string all;
    for (const std::string& w : word_codes) all += (all.empty() ? "" : " ") + w;
    out = start + "72 700 Td " + pdf_string(all) + " Tj ET";
  } else if (blanks == Blanks::ShowGaps) {
    out = start + "72 700 Td [";
    for (size_t i = 0; i < word_codes.size(); ++i)
      out += (i ? " " + std::to_string(-gap_thousandths) + " " : "") + pdf_string(word_codes[i]);
    out += "] TJ ET";
  } else {
    int x = 72000;  // thousandths of a point
    for (const std::string& w : word_codes) {
      out += start + std::to_string(x / 1000) + "." + std::to_string(1000 + x % 1000).substr(1) + " 700 Td " +
             pdf_string(w) + " Tj ET\n";
      for (char c : w) x += width_of(c) * static_cast<int>(kSize);
      x += gap_thousandths * static_cast<int>(kSize);
    }
  }
  return out;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word), word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// A Type1C subset with a built-in encoding of its own (glyph n at code n), drawn through the Mac
// encoding with the apostrophe moved by /Differences, no ToUnicode map, and widths for the codes
// the page shows. A reader that follows the dictionary finds nothing at the built-in codes.
FontPage type1c_mac_page() {
  const std::string line = "learn. We\u2019re all";  // ’ shown at code 39 through /Differences
  std::u32string chars;
  for (char32_t c : utf8_code_points(line))
    if (chars.find(c) == std::u32string::npos) chars += c;
  std::string widths;
  for (int code = 32; code <= 126; ++code) {
    const bool shown = code == 39 || (code != 39 && chars.find(static_cast<char32_t>(code)) != std::u32string::npos);
    widths += std::to_string(!shown ? 0 : code == 32 ? 250 : 500) + " ";
  }
  std::vector<std::string> words;
  for (const std::string& w : words_of(line)) {
    std::string codes;
    for (char32_t c : utf8_code_points(w)) codes += c == U'\u2019' ? '\'' : static_cast<char>(c);
    words.push_back(codes);
  }
  const std::string program = type1c_program(chars);
  const std::string name = "/ABCDEF+Test";
  return {testing::make_pdf(
              {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
               ">> >> >>",
               stream("", line_content(words, Blanks::Glyphs)),
               "<< /Type /Font /Subtype /Type1 /BaseFont " + name +
                   " /Encoding << /Type /Encoding /BaseEncoding /MacRomanEncoding /Differences [39 /quoteright] >> "
                   "/FirstChar 32 /LastChar 126 /Widths [" + widths + "] /FontDescriptor 6 0 R >>",
               "<< /Type /FontDescriptor /FontName " + name +
                   " /Flags 32 /FontBBox [0 0 500 700] /ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 650 "
                   "/StemV 80 /MissingWidth 500 /FontFile3 7 0 R >>",
               stream("/Subtype /Type1C", program)}),
          line};
}

// A TrueType subset of DejaVu Sans marked symbolic, drawn through the Windows encoding without a
// ToUnicode map. Widths start at `first_char`: from 33 on the font has no blank of its own. The
// line's words stand apart as `blanks` says, by gaps of `gap_thousandths`.
FontPage truetype_page(int first_char, Blanks blanks, int gap_thousandths = 0) {
  const std::string line = "learn drives, We all";
  const fs::path file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << file << " (fonts-dejavu)";
  const FontBytes whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto subset = subset_font_for_text(whole, utf8_code_points(line));
  EXPECT_TRUE(std::holds_alternative<FontBytes>(subset));
  const FontBytes program = std::holds_alternative<FontBytes>(subset) ? std::get<FontBytes>(subset) : whole;

  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(program.data()), static_cast<unsigned>(program.size()),
                                   HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  const unsigned upem = hb_face_get_upem(face);
  std::string widths;
  std::map<char, int> width_of;
  for (int code = first_char; code <= 126; ++code) {
    hb_codepoint_t glyph = 0;
    const bool shown = line.find(static_cast<char>(code)) != std::string::npos;
    int width = 0;
    if (shown && hb_font_get_nominal_glyph(font, static_cast<hb_codepoint_t>(code), &glyph))
      width = static_cast<int>(std::lround(hb_font_get_glyph_h_advance(font, glyph) * 1000.0 / upem));
    widths += std::to_string(width) + " ";
    width_of[static_cast<char>(code)] = width;
  }
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  const std::string name = "/GHIJKL+DejaVuSans";
  return {testing::make_pdf(
              {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
               ">> >> >>",
               stream("", line_content(words_of(line), blanks, gap_thousandths, [&](char c) { return width_of[c]; })),
               "<< /Type /Font /Subtype /TrueType /BaseFont " + name +
                   " /Encoding /WinAnsiEncoding /FirstChar " + std::to_string(first_char) +
                   " /LastChar 126 /Widths [" + widths + "] /FontDescriptor 6 0 R >>",
               "<< /Type /FontDescriptor /FontName " + name +
                   " /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                   "/CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
               stream("", std::string(program.begin(), program.end()))}),
          line};
}

// A Type 3 font as old TeX drivers wrote bitmap fonts: glyphs named by their codes ("a16"), no
// ToUnicode map and no blank. Readers take such a name for the character of that number, so the
// quotes at codes 16 and 17 read as control characters; they are glyphs the page draws all the
// same. The words stand apart by gaps of 333.
FontPage type3_numbered_page() {
  const std::string line = "\x10Wo ab\x11 cd.";
  std::set<unsigned char> codes;
  for (char c : line)
    if (c != ' ') codes.insert(static_cast<unsigned char>(c));
  std::string differences, procs, widths;
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      stream("", line_content(words_of(line), Blanks::ShowGaps, 333)), "", ""};
  for (int code = *codes.begin(); code <= *codes.rbegin(); ++code) {
    const bool shown = codes.count(static_cast<unsigned char>(code)) > 0;
    widths += shown ? "500 " : "0 ";
    if (!shown) continue;
    const std::string name = "/a" + std::to_string(code);
    differences += " " + std::to_string(code) + " " + name;
    procs += " " + name + " " + std::to_string(objects.size() + 1) + " 0 R";
    objects.push_back(stream("", "500 0 50 0 450 600 d1 50 0 400 600 re f"));
  }
  objects[4] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs 6 0 R /Encoding << /Type /Encoding /Differences [" + differences + " ] >> /FirstChar " +
               std::to_string(*codes.begin()) + " /LastChar " + std::to_string(*codes.rbegin()) + " /Widths [" + widths +
               "] /Resources << >> >>";
  objects[5] = "<<" + procs + " >>";
  return {testing::make_pdf(objects), line};
}

std::string reversed_words(const std::string& text) {
  std::vector<std::string> words = words_of(text);
  std::reverse(words.begin(), words.end());
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The ink of a picture (one pixel per point) inside a box given in points from its top.
bool has_ink(const testing::Picture& picture, double left, double top, double right, double bottom) {
  for (int y = std::max(0, static_cast<int>(top)); y < std::min(picture.height, static_cast<int>(std::ceil(bottom))); ++y)
    for (int x = std::max(0, static_cast<int>(left)); x < std::min(picture.width, static_cast<int>(std::ceil(right))); ++x)
      if (picture.at(x, y)[0] < 128) return true;
  return false;
}

// The gaps between neighbouring words of the line, in points.
std::vector<float> word_gaps(const std::vector<ReadWord>& words) {
  std::vector<float> gaps;
  for (size_t i = 1; i < words.size(); ++i) gaps.push_back(words[i].left - words[i - 1].right);
  return gaps;
}

std::vector<ReadWord> line_words(const fs::path& file) {
  std::vector<ReadWord> words;
  for (ReadWord& w : testing::pdftotext_words(file, 0).words)
    if (w.bottom < 700 + kSize && w.top > 700) words.push_back(std::move(w));
  std::sort(words.begin(), words.end(), [](const ReadWord& a, const ReadWord& b) { return a.left < b.left; });
  return words;
}

std::string joined(const std::vector<ReadWord>& words) {
  std::string out;
  for (const ReadWord& w : words) out += (out.empty() ? "" : " ") + w.text;
  return out;
}

TEST(FontKinds, ReorderedWordsDrawEveryCharacterAndKeepTheLinesBlanks) {
  if (auto reason = testing::bind_test_library()) FAIL() << *reason;
  struct Case {
    const char* what;
    FontPage page;
  } cases[] = {
      {"a Type1C subset with a built-in encoding, the Mac encoding and /Differences", type1c_mac_page()},
      {"a symbolic TrueType subset with the Windows encoding", truetype_page(32, Blanks::Glyphs)},
      {"a TrueType subset without a blank, its words apart by gaps", truetype_page(33, Blanks::ShowGaps, 300)},
      {"a TrueType subset with a blank, its words apart by gaps", truetype_page(32, Blanks::ShowGaps, 420)},
      {"a TrueType subset with a blank, its words objects apart by moves", truetype_page(32, Blanks::ObjectMoves, 420)},
      {"a Type 3 font whose glyph names are their codes, quotes read as control characters", type3_numbered_page()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder temp;
    const fs::path original = testing::write_pdf(temp.path(), "page.pdf", c.page.pdf);
    EngineState state;
    testing::open_test_document(state, "pdf_1", original, temp.path());
    const std::vector<ReadWord> before = line_words(original);
    ASSERT_EQ(joined(before), c.page.line) << "the page as made reads so";
    const ReadWord& first = before.front();
    auto picked = pick(state, "pdf_1", 0, app_core::PointArea{(first.left + first.right) / 2, (first.bottom + first.top) / 2});
    ASSERT_TRUE(picked && picked->block);
    ASSERT_EQ(picked->block->lines.size(), 1u);

    const std::string typed = reversed_words(c.page.line);
    std::optional<ReplaceStrategy> accepted;
    const ReplaceAttempt real = default_replace_attempt();
    auto reply = replace(state, "pdf_1", *picked->block, {typed}, app_core::Align::Left,
                         [&](EngineState& s, AttemptRequest request) {
                           accepted = request.strategy;
                           return real(s, std::move(request));
                         });
    ASSERT_TRUE(reply) << error_text(reply.error());
    EXPECT_EQ(accepted, ReplaceStrategy::InPlace);
    const fs::path after = temp.path() / "after.pdf";
    ASSERT_TRUE(save_document(state, "pdf_1", after));

    const std::vector<ReadWord> words = line_words(after);
    EXPECT_EQ(joined(words), typed);
    // Every blank as wide as the line's own, none lost and none drawn over a word.
    std::vector<float> old_gaps = word_gaps(before), new_gaps = word_gaps(words);
    std::sort(old_gaps.begin(), old_gaps.end());
    for (float gap : new_gaps) EXPECT_NEAR(gap, old_gaps[old_gaps.size() / 2], 0.3) << joined(words);
    // Poppler draws ink in each glyph's share of its word.
    const testing::Picture picture = testing::render_with_poppler(after, 1);
    ASSERT_GT(picture.width, 0);
    for (const ReadWord& w : words) {
      const std::u32string glyphs = utf8_code_points(w.text);
      const double step = (w.right - w.left) / static_cast<double>(glyphs.size());
      for (size_t g = 0; g < glyphs.size(); ++g)
        EXPECT_TRUE(has_ink(picture, w.left + g * step, 792 - w.top, w.left + (g + 1) * step, 792 - w.bottom))
            << "glyph " << g << " of " << w.text;
    }
  }
}

}  // namespace
}  // namespace pdf_engine
