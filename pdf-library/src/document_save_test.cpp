#include "test_support.hpp"

namespace folvane_pdf::testing {
namespace {

using DocumentSave = LibraryTest;

constexpr const char* kPasswordPdf = "005-libreoffice-writer-password/libreoffice-writer-password.pdf";

bool qpdf_accepts(const std::string& path, const std::string& password = "") {
  std::string output;
  const std::string pw = password.empty() ? "" : " --password=" + password;
  const int status = run_command("qpdf --check" + pw + " '" + path + "' 2>&1", &output);
  // 0: fine; 3: warnings only (qpdf's own exit code for repaired-but-readable files).
  if (status != 0) ADD_FAILURE() << output;
  return status == 0;
}

// Saves the document (with FPDF_INCREMENTAL as a quick copy) into saved.pdf of `dir`, which qpdf
// must accept: the saved bytes, or none when the save failed.
std::vector<unsigned char> save_and_check(FPDF_DOCUMENT doc, const TempDir& dir, FPDF_DWORD flags = 0) {
  bool ok = false;
  std::vector<unsigned char> saved = save_to_memory(doc, &ok, flags);
  EXPECT_TRUE(ok);
  if (!ok) return {};
  write_file(dir.file("saved.pdf"), saved);
  EXPECT_TRUE(qpdf_accepts(dir.file("saved.pdf")));
  return saved;
}

TEST_F(DocumentSave, RoundTripsPassQpdfAndReload) {
  const char* files[] = {"001-trivial/minimal-document.pdf", "004-pdflatex-4-pages/pdflatex-4-pages.pdf",
                         "006-pdflatex-outline/pdflatex-outline.pdf", "012-libreoffice-form/libreoffice-form.pdf",
                         "016-libre-office-link/libre-office-link.pdf", "024-annotations/annotated_pdf.pdf",
                         "008-reportlab-inline-image/inline-image.pdf"};
  TempDir dir;
  for (const char* file : files) {
    SCOPED_TRACE(file);
    LoadedDocument loaded(corpus_path(file));
    ASSERT_NE(loaded.doc, nullptr);
    const std::vector<unsigned char> saved = save_and_check(loaded.doc, dir);
    ASSERT_FALSE(saved.empty());
    LoadedDocument again(saved);
    ASSERT_NE(again.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(again.doc), FPDF_GetPageCount(loaded.doc));
    // A second save of the same document works as well (saving changes nothing it needs).
    bool ok = false;
    EXPECT_FALSE(save_to_memory(loaded.doc, &ok).empty());
    EXPECT_TRUE(ok);
  }
}

TEST_F(DocumentSave, UserPasswordDocumentIsSavedInTheClear) {
  for (const char* password : {"openpassword", "permissionpassword"}) {
    SCOPED_TRACE(password);
    LoadedDocument loaded(corpus_path(kPasswordPdf), password);
    ASSERT_NE(loaded.doc, nullptr);
    LoadedDocument again(save_to_memory(loaded.doc));
    ASSERT_NE(again.doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(again.doc), 1);
    TempDir dir;
    write_file(dir.file("clear.pdf"), again.bytes);
    EXPECT_TRUE(qpdf_accepts(dir.file("clear.pdf")));
  }
}

TEST_F(DocumentSave, EmptyUserPasswordKeepsItsEncryption) {
  TempDir dir;
  const std::string encrypted = dir.file("encrypted.pdf");
  ASSERT_EQ(run_command("qpdf --encrypt '' owner-secret 256 -- '" +
                        corpus_path("001-trivial/minimal-document.pdf") + "' '" + encrypted + "'"),
            0);
  LoadedDocument loaded(encrypted);
  ASSERT_NE(loaded.doc, nullptr);
  const std::vector<unsigned char> saved = save_to_memory(loaded.doc);
  write_file(dir.file("saved.pdf"), saved);
  std::string report;
  run_command("qpdf --show-encryption '" + dir.file("saved.pdf") + "'", &report);
  EXPECT_EQ(report.find("File is not encrypted"), std::string::npos) << report;
  LoadedDocument again(saved);
  ASSERT_NE(again.doc, nullptr);
  LoadedPage page(again.doc, 0);
  EXPECT_GT(ink_pixels(render_page(page.page, 200, 259)), 50u);
}

// The quick copy an undo step keeps: the file itself while nothing changed, else a whole
// rewrite; either way it reopens as the document stands, without a password.
TEST_F(DocumentSave, QuickCopyReopensAsTheDocumentStands) {
  TempDir dir;
  const std::string file = corpus_path("004-pdflatex-4-pages/pdflatex-4-pages.pdf");
  LoadedDocument loaded(file);
  ASSERT_NE(loaded.doc, nullptr);
  bool ok = false;
  EXPECT_EQ(save_to_memory(loaded.doc, &ok, FPDF_INCREMENTAL), read_file(file));
  EXPECT_TRUE(ok);

  {
    LoadedPage page(loaded.doc, 2);
    FPDFPage_SetRotation(page.page, 1);
  }
  const std::vector<unsigned char> changed = save_to_memory(loaded.doc, &ok, FPDF_INCREMENTAL);
  ASSERT_TRUE(ok);
  EXPECT_NE(changed, read_file(file));
  write_file(dir.file("changed.pdf"), changed);
  EXPECT_TRUE(qpdf_accepts(dir.file("changed.pdf")));
  LoadedDocument again(changed);
  ASSERT_NE(again.doc, nullptr);
  ASSERT_EQ(FPDF_GetPageCount(again.doc), 4);
  LoadedPage turned(again.doc, 2);
  EXPECT_EQ(FPDFPage_GetRotation(turned.page), 1);
  // Reopened and unchanged, it is its own bytes again.
  EXPECT_EQ(save_to_memory(again.doc, &ok, FPDF_INCREMENTAL), changed);

  // A file opened with its user password is not its own quick copy: that would ask for it again.
  LoadedDocument locked(corpus_path(kPasswordPdf), "openpassword");
  ASSERT_NE(locked.doc, nullptr);
  LoadedDocument unlocked(save_to_memory(locked.doc, &ok, FPDF_INCREMENTAL));
  ASSERT_TRUE(ok);
  ASSERT_NE(unlocked.doc, nullptr);
  EXPECT_EQ(FPDF_GetPageCount(unlocked.doc), 1);
}

TEST_F(DocumentSave, AnEmptyNameIsWrittenSoItReadsBackAsItself) {
  // A Type 3 font whose only glyph is named by the empty name "/": written compactly, the key of
  // its /CharProcs ran into the reference after it ("/15 0 R"), which reads back as the name /15,
  // so qpdf warned and the glyph was lost from the saved file.
  const std::string glyph = "100 0 0 0 100 100 d1 0 0 100 100 re f";
  const std::string text = "BT /F1 1 Tf 100 0 0 100 50 50 Tm <00> Tj ET";
  const std::vector<unsigned char> bytes = make_pdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
       "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
       "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 100 100] /FirstChar 0 "
       "/LastChar 0 /Widths [100] /Encoding << /Type /Encoding /Differences [0 /] >> /CharProcs 6 0 R >>",
       "<< / 7 0 R >>",
       "<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream"});
  LoadedDocument loaded(bytes);
  ASSERT_NE(loaded.doc, nullptr);
  {
    LoadedPage page(loaded.doc, 0);
    ASSERT_GT(ink_pixels(render_page(page.page, 200, 200)), 5000u) << "the glyph draws in the file as made";
  }
  TempDir dir;
  for (FPDF_DWORD flags : {FPDF_DWORD{0}, FPDF_DWORD{FPDF_INCREMENTAL}}) {
    SCOPED_TRACE(flags);
    if (flags == FPDF_INCREMENTAL) {  // a quick copy of a changed document is written too
      LoadedPage page(loaded.doc, 0);
      FPDFPage_SetRotation(page.page, 2);
    }
    const std::vector<unsigned char> saved = save_and_check(loaded.doc, dir, flags);
    ASSERT_FALSE(saved.empty());
    LoadedDocument again(saved);
    ASSERT_NE(again.doc, nullptr);
    LoadedPage page(again.doc, 0);
    EXPECT_GT(ink_pixels(render_page(page.page, 200, 200)), 5000u) << "the glyph is still found by its name";
  }
}

TEST_F(DocumentSave, RefusingWriterFailsTheSave) {
  LoadedDocument loaded(corpus_path("001-trivial/minimal-document.pdf"));
  FPDF_FILEWRITE writer{1, [](FPDF_FILEWRITE*, const void*, unsigned long) -> int { return 0; }};
  EXPECT_FALSE(FPDF_SaveAsCopy(loaded.doc, &writer, 0));
  EXPECT_FALSE(FPDF_SaveAsCopy(loaded.doc, &writer, FPDF_INCREMENTAL));
  EXPECT_FALSE(FPDF_SaveAsCopy(loaded.doc, nullptr, 0));
  EXPECT_FALSE(FPDF_SaveAsCopy(nullptr, &writer, 0));
}

// A file whose cross-reference stream places an object (the page's annotation) in an object
// stream that does not hold it: every reader takes that object for null.
std::vector<unsigned char> file_with_an_object_its_stream_lacks() {
  std::string pdf = "%PDF-1.5\n";
  std::vector<size_t> offsets(9, 0);
  auto add = [&](int num, const std::string& body) {
    offsets[num] = pdf.size();
    pdf += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  };
  auto stream = [](const std::string& dict, const std::string& data) {
    return "<<" + dict + "/Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
  };
  add(1, "<</Type/Catalog/Pages 2 0 R>>");
  add(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
  add(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R/Annots[6 0 R]"
         "/Resources<</Font<</F1 7 0 R>>>>>>");
  add(4, stream("", "BT /F1 12 Tf 10 50 Td (Hello) Tj ET"));
  const std::string held = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>";
  add(5, stream("/Type/ObjStm/N 1/First 4", "7 0 " + held));
  // Entries of 1 + 4 + 2 bytes: type, offset or object stream, generation or index.
  std::string table;
  auto entry = [&](int type, size_t field, int index) {
    table += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) table += static_cast<char>((field >> shift) & 0xff);
    table += static_cast<char>((index >> 8) & 0xff);
    table += static_cast<char>(index & 0xff);
  };
  offsets[8] = pdf.size();
  entry(0, 0, 0xffff);
  for (int num = 1; num <= 5; ++num) entry(1, offsets[num], 0);
  entry(2, 5, 1);  // 6: the second object of stream 5, which holds one
  entry(2, 5, 0);  // 7
  entry(1, offsets[8], 0);
  add(8, stream("/Type/XRef/Size 9/W[1 4 2]/Root 1 0 R", table));
  pdf += "startxref\n" + std::to_string(offsets[8]) + "\n%%EOF\n";
  return {pdf.begin(), pdf.end()};
}

TEST_F(DocumentSave, AnObjectTheFileCannotGiveIsSavedAsNull) {
  TempDir dir;
  for (FPDF_DWORD flags : {FPDF_DWORD{0}, FPDF_DWORD{FPDF_INCREMENTAL}}) {
    SCOPED_TRACE(flags);
    LoadedDocument loaded(file_with_an_object_its_stream_lacks());
    ASSERT_NE(loaded.doc, nullptr);
    {
      LoadedPage page(loaded.doc, 0);
      ASSERT_NE(page.page, nullptr);
      FPDFPage_SetRotation(page.page, 1);  // a change, so the quick copy is written too
    }
    const std::vector<unsigned char> saved = save_and_check(loaded.doc, dir, flags);
    ASSERT_FALSE(saved.empty());
    LoadedDocument again(saved);
    ASSERT_NE(again.doc, nullptr);
    LoadedPage page(again.doc, 0);
    EXPECT_EQ(FPDFPage_GetRotation(page.page), 1);
    EXPECT_GT(ink_pixels(render_page(page.page, 100, 200)), 20u);
  }
}

TEST_F(DocumentSave, NewDocumentWithPagesSaves) {
  FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
  FPDF_PAGE page = FPDFPage_New(doc, 0, 595, 842);
  ASSERT_NE(page, nullptr);
  FPDF_ClosePage(page);
  TempDir dir;
  write_file(dir.file("new.pdf"), save_to_memory(doc));
  EXPECT_TRUE(qpdf_accepts(dir.file("new.pdf")));
  FPDF_CloseDocument(doc);
}

}  // namespace
}  // namespace folvane_pdf::testing
