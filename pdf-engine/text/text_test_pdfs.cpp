/*
 * Writes one-page PDFs as byte strings, either over three base-14 fonts and a small image or over
 * one embedded font program. Both builders hand make_pdf a list of object bodies that refer to
 * each other by number, so a body's place in the list is part of its meaning: 4 0 R is the fourth.
 * Moving or inserting a body means renumbering the references.
 */
#include "text/text_test_pdfs.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "editor/engine_test_support.hpp"

namespace pdf_engine::testing {

std::string base14_text_pdf(const std::string& content, const std::string& page_keys) {
  // The length is given because the pixels hold zero bytes, at which a plain C string would end.
  // Two by two pixels of three bytes make the 12 that the image's /Length states.
  const std::string image = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + page_keys +
          " /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> /XObject << /Im1 8 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Length 12 >>\nstream\n" + image + "\nendstream",
  });
}

// The text goes into the content stream unescaped, so it needs balanced parentheses and no
// backslash.
std::string embedded_font_pdf(const std::filesystem::path& font_file, const std::string& base_name,
                              const std::string& text, float size, int flags, int weight) {
  std::ifstream in(font_file, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or unreadable file leaves the string empty, so this stops before FreeType is given
  // the path.
  if (program.empty()) throw std::runtime_error("cannot read " + font_file.string());
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&library);
  FT_New_Face(library, font_file.c_str(), 0, &face);
  std::string widths;
  // The 95 codes from 32 to 126 match /FirstChar and /LastChar below; a different range here would
  // shift every width.
  for (FT_ULong c = 32; c <= 126; ++c) {
    FT_Load_Char(face, c, FT_LOAD_NO_SCALE);
    // Integer division drops the fraction: 1229 units of a 2048-unit em are written as 600. A test
    // that follows the pen must round the same way.
    widths += std::to_string(face->glyph->metrics.horiAdvance * 1000 / face->units_per_EM) + " ";
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The file's extension alone chooses the descriptor key and the stream's subtype, which have to
  // agree.
  const bool otf = font_file.extension() == ".otf";
  // The size is written with six decimals, as 20.000000, which PDF reads as a number.
  const std::string content = "BT /F1 " + std::to_string(size) + " Tf 72 700 Td (" + text + ") Tj ET";
  const std::string file_key = otf ? "/FontFile3 7 0 R" : "/FontFile2 7 0 R";
  // At 0 the key is left out altogether, so a reader has to learn the weight elsewhere.
  const std::string weight_entry = weight != 0 ? " /FontWeight " + std::to_string(weight) : "";
  return make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /TrueType /BaseFont /" + base_name +
          " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
      "<< /Type /FontDescriptor /FontName /" + base_name + " /Flags " + std::to_string(flags) +
          " /FontBBox [0 -300 1000 1000] /ItalicAngle 0 /Ascent 900 /Descent -250 /CapHeight 700 /StemV 80" +
          weight_entry + " " + file_key + " >>",
      "<< /Length " + std::to_string(program.size()) + (otf ? " /Subtype /OpenType" : "") + " >>\nstream\n" +
          program + "\nendstream",
  });
}

}  // namespace pdf_engine::testing
