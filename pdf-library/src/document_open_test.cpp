#include <cstring>
#include <string>

#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using DocumentOpen = LibraryTest;

constexpr const char* kPasswordPdf = "005-libreoffice-writer-password/libreoffice-writer-password.pdf";

TEST_F(DocumentOpen, PlainPdfOpensWithItsPages) {
  LoadedDocument loaded(corpus_path("004-pdflatex-4-pages/pdflatex-4-pages.pdf"));
  ASSERT_NE(loaded.doc, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 4);
  EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_SUCCESS));
}

TEST_F(DocumentOpen, PasswordCasesGiveTheirCodes) {
  struct Case {
    const char* password;
    bool opens;
    unsigned long error;
  };
  const Case cases[] = {
      {nullptr, false, FPDF_ERR_PASSWORD},
      {"", false, FPDF_ERR_PASSWORD},
      {"wrong", false, FPDF_ERR_PASSWORD},
      {"openpassword", true, FPDF_ERR_SUCCESS},
      {"permissionpassword", true, FPDF_ERR_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password ? c.password : "(none)");
    LoadedDocument loaded(corpus_path(kPasswordPdf), c.password);
    EXPECT_EQ(loaded.doc != nullptr, c.opens);
    EXPECT_EQ(FPDF_GetLastError(), c.error);
    if (loaded.doc) {
      EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 1);
    }
  }
}

// Files locked by a handler other than the standard password one (certificates, a vendor's own)
// cannot be opened, and say so instead of passing for damaged files; a broken standard one is
// still a damaged file.
TEST_F(DocumentOpen, OtherSecurityHandlersAreASecurityError) {
  struct Case {
    const char* encrypt;
    unsigned long error;
  };
  const Case cases[] = {
      {"<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /Length 128 /CF << /DefaultCryptFilter "
       "<< /CFM /AESV2 /Recipients [<3082>] >> >> /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>",
       FPDF_ERR_SECURITY},
      {"<< /Filter /FOPN_foweb /V 1 /R 2 /Length 40 /O <00> /U <00> /P -4 >>", FPDF_ERR_SECURITY},
      {"<< /V 1 /R 2 /O <00> /U <00> /P -4 >>", FPDF_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encrypt);
    std::vector<unsigned char> bytes = make_single_page_pdf("/MediaBox [0 0 200 200]");
    std::string text(bytes.begin(), bytes.end());
    const std::string id = "<0123456789abcdef0123456789abcdef>";
    const std::string plain_trailer = "/Root 1 0 R >>";
    ASSERT_NE(text.find(plain_trailer), std::string::npos);
    // The dictionary goes after the table as an inline value, so no offset changes.
    text.replace(text.find(plain_trailer), plain_trailer.size(),
                 "/Root 1 0 R /ID [" + id + id + "] /Encrypt " + c.encrypt + " >>");
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(text.data(), text.size(), nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(FPDF_GetLastError(), c.error);
    if (doc) FPDF_CloseDocument(doc);
  }
}

TEST_F(DocumentOpen, NonPdfBytesAreAFormatError) {
  const std::vector<std::string> inputs = {
      std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), std::string(), std::string("%PDF-1.7\n"),
      std::string("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n"),
      // Without a header, a file that names a catalogue but holds no page is no PDF either.
      std::string("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"),
      std::string("Some text.\n" + std::string(3000, 'x'))};
  for (const std::string& input : inputs) {
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(input.data(), input.size(), nullptr);
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(FPDF_GetLastError(), static_cast<unsigned long>(FPDF_ERR_FORMAT));
    if (doc) FPDF_CloseDocument(doc);
  }
}

TEST_F(DocumentOpen, APdfWhoseHeaderWasLostOpensWithItsPages) {
  // Other readers read a file whose "%PDF-" line was lost or overwritten; it was refused as no PDF.
  std::vector<unsigned char> bytes = make_single_page_pdf("/MediaBox [0 0 200 100]");
  const std::string lost = "%\xe2\xe3\xcf\xd3\n\n\n";  // as long as "%PDF-1.7\n", so no offset moves
  std::copy(lost.begin(), lost.end(), bytes.begin());
  LoadedDocument loaded(bytes);
  ASSERT_NE(loaded.doc, nullptr) << FPDF_GetLastError();
  EXPECT_EQ(FPDF_GetPageCount(loaded.doc), 1);
}

TEST_F(DocumentOpen, BytesAreCopiedSoTheCallerMayFreeThem) {
  std::vector<unsigned char> bytes = read_file(corpus_path("001-trivial/minimal-document.pdf"));
  FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.data(), bytes.size(), nullptr);
  ASSERT_NE(doc, nullptr);
  std::memset(bytes.data(), 0, bytes.size());
  bytes.clear();
  bytes.shrink_to_fit();
  FPDF_PAGE page = FPDF_LoadPage(doc, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_GT(FPDF_GetPageWidthF(page), 0.0f);
  FPDF_ClosePage(page);
  FPDF_CloseDocument(doc);
}

// FPDF_LoadMemDocument reads the caller's buffer where it lies, lazily: a content stream changed
// in the buffer after opening is what the page draws. The file is held once.
TEST_F(DocumentOpen, LoadMemDocumentReadsTheCallersBytesWhereTheyLie) {
  std::string text;
  {
    const auto made = make_single_page_pdf("/MediaBox [0 0 100 100]", "", "1 0 0 rg 0 0 100 100 re f");
    text.assign(made.begin(), made.end());
  }
  std::vector<unsigned char> bytes(text.begin(), text.end());
  FPDF_DOCUMENT doc = FPDF_LoadMemDocument(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  ASSERT_NE(doc, nullptr);
  const size_t colour = text.find("1 0 0 rg");
  ASSERT_NE(colour, std::string::npos);
  std::memcpy(bytes.data() + colour, "0 0 1 rg", 8);  // red becomes blue, same length
  {
    LoadedPage page(doc, 0);
    ASSERT_NE(page.page, nullptr);
    const Picture picture = render_page(page.page, 10, 10);
    EXPECT_EQ(picture.at(5, 5)[0], 0);
    EXPECT_EQ(picture.at(5, 5)[2], 255);
  }
  FPDF_CloseDocument(doc);
  EXPECT_EQ(FPDF_LoadMemDocument(bytes.data(), -1, nullptr), nullptr);
}

TEST_F(DocumentOpen, NewDocumentHasNoPages) {
  FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(doc), 0);
  EXPECT_EQ(FPDF_LoadPage(doc, 0), nullptr);
  FPDF_CloseDocument(doc);
}

TEST_F(DocumentOpen, PageOutOfRangeIsRefused) {
  LoadedDocument loaded(corpus_path("001-trivial/minimal-document.pdf"));
  ASSERT_NE(loaded.doc, nullptr);
  EXPECT_EQ(FPDF_LoadPage(loaded.doc, 1), nullptr);
  EXPECT_EQ(FPDF_LoadPage(loaded.doc, -1), nullptr);
}

TEST_F(DocumentOpen, PageHandleOutlivingItsDocumentOnlyCloses) {
  auto* loaded = new LoadedDocument(corpus_path("001-trivial/minimal-document.pdf"));
  FPDF_PAGE page = FPDF_LoadPage(loaded->doc, 0);
  ASSERT_NE(page, nullptr);
  delete loaded;
  EXPECT_EQ(FPDF_GetPageWidthF(page), 0.0f);
  EXPECT_EQ(FPDFPage_GetRotation(page), -1);
  FPDF_ClosePage(page);
}

}  // namespace
}  // namespace folvane_pdf::testing
