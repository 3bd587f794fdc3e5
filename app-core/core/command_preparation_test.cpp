#include "core/command_preparation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace app_core {
namespace {

TEST(DecodeBase64, AcceptsCanonicalTextAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    const char* outcome;  // hex of the bytes, or the message
  };
  const Case cases[] = {
      {"iVBORw0KGgo=", "89504e470d0a1a0a"},
      {"", ""},
      {"QQ==", "41"},
      {"QUI=", "4142"},
      {"QUJD", "414243"},
      {"QU!D", "Invalid symbol 33, offset 2."},
      {"QUJ D", "Invalid symbol 32, offset 3."},
      {"Q", "Invalid input length: 1"},
      {"QUJDR", "Invalid input length: 5"},
      {"QQ", "Invalid padding"},
      {"QQ=", "Invalid padding"},
      {"QUI==", "Invalid padding"},
      {"QR==", "Invalid last symbol 82, offset 1."},
      {"QQ==QQ==", "Invalid symbol 61, offset 2."},
  };
  for (const Case& c : cases) {
    auto decoded = decode_base64(c.text);
    std::string outcome;
    if (decoded) {
      for (uint8_t b : *decoded) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        outcome += hex;
      }
    } else {
      outcome = decoded.error();
    }
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST(TrimWhiteSpace, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim_white_space(" \t\n x y \r"), "x y");
  EXPECT_EQ(trim_white_space("\xC2\xA0" "a" "\xE3\x80\x80"), "a");  // no-break and ideographic space
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero width space stays
  EXPECT_EQ(trim_white_space("   "), "");
}

TEST(ExportSettings, FormatAndResolution) {
  for (const char* jpg : {"jpg", "JPEG", "Jpg", "jPeG"}) EXPECT_EQ(export_picture_extension(jpg), "jpg") << jpg;
  for (const char* png : {"png", "jpe", " jpg", "gif", "", "jpgx"}) EXPECT_EQ(export_picture_extension(png), "png") << png;
  EXPECT_EQ(export_picture_dpi(10), 36.0f);
  EXPECT_EQ(export_picture_dpi(1000), 600.0f);
  EXPECT_EQ(export_picture_dpi(150), 150.0f);
  EXPECT_EQ(export_picture_dpi(std::numeric_limits<float>::infinity()), 600.0f);
  EXPECT_EQ(export_picture_dpi(-std::numeric_limits<float>::infinity()), 36.0f);
}

TEST(ShownPdfPath, ReplacesOrAddsTheExtension) {
  EXPECT_EQ(shown_pdf_path("/scan/page.jpg").native(), "/scan/page.pdf");
  EXPECT_EQ(shown_pdf_path("/scan/page").native(), "/scan/page.pdf");
  EXPECT_EQ(shown_pdf_path("/scan/.hidden").native(), "/scan/.hidden.pdf");
  EXPECT_EQ(shown_pdf_path("/scan/a.b.png").native(), "/scan/a.b.pdf");
}

TEST(TextFileBytes, ByteOrderMarkAndCrLf) {
  EXPECT_EQ(text_file_bytes("a\nb"), "\xEF\xBB\xBF" "a\r\nb");
  EXPECT_EQ(text_file_bytes(""), "\xEF\xBB\xBF");
  EXPECT_EQ(text_file_bytes("a\r\n"), "\xEF\xBB\xBF" "a\r\r\n");
}

}  // namespace
}  // namespace app_core
