/*
 * Checks opening a PDF by calling open_document directly on an engine state, with corpus files and
 * small PDFs written into a temporary folder. The tests cover the summary, the exact failure
 * sentences, passwords, damaged or empty input, reuse of an id and form documents. Several also
 * look into state.documents, because a failed opening must neither add an entry nor disturb one.
 */
#include "editor/open_document.hpp"

#include "editor/engine_test_support.hpp"
#include "engine/document_summary.hpp"
#include "raster/png_encoder.hpp"

namespace pdf_engine::testing {
namespace {

using OpenDocument = EngineTest;

const char* kPasswordPdf = "005-libreoffice-writer-password/libreoffice-writer-password.pdf";

// Turns a result into text, with "opened" for success, so that a test can compare it with the
// expected sentence in one line. It always opens as pdf_1.
std::string open_failure(EngineState& state, const fs::path& path, std::optional<std::string> password) {
  auto opened = open_document(state, "pdf_1", path, std::move(password));
  return opened ? "opened" : error_text(opened.error());
}

TEST_F(OpenDocument, PlainPdfGivesItsSummary) {
  auto opened = open_document(state, "pdf_1", corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), std::nullopt);
  ASSERT_TRUE(opened) << error_text(opened.error());
  EXPECT_EQ(opened->id, "pdf_1");
  EXPECT_EQ(opened->name, "pdflatex-4-pages.pdf");
  ASSERT_EQ(opened->pages.size(), 4u);
  EXPECT_NEAR(opened->pages[0].width, 595.28, 0.01);
  // Page versions start at 0; the fourth and last page stands for the rest.
  EXPECT_EQ(opened->pages[3].version, 0u);
  EXPECT_EQ(opened->edits, 0u);
  EXPECT_FALSE(opened->can_undo);
  EXPECT_FALSE(opened->dirty);
  EXPECT_FALSE(opened->saved_to.has_value());
  EXPECT_FALSE(opened->locked);
  EXPECT_FALSE(opened->fresh);
  ASSERT_EQ(state.documents.count("pdf_1"), 1u);
  EXPECT_EQ(state.documents.at("pdf_1").page_versions.size(), 4u);
}

TEST_F(OpenDocument, PasswordSentences) {
  const fs::path path = corpus(kPasswordPdf);
  EXPECT_EQ(open_failure(state, path, std::nullopt), "This PDF is locked with a password.");
  // An empty password must give the same sentence as none, not the one for a wrong password.
  EXPECT_EQ(open_failure(state, path, std::string()), "This PDF is locked with a password.");
  EXPECT_EQ(open_failure(state, path, std::string("wrong")), "That password does not open this PDF.");
  // None of the three refused attempts may leave an entry behind.
  EXPECT_TRUE(state.documents.empty());
  auto opened = open_document(state, "pdf_1", path, std::string("openpassword"));
  ASSERT_TRUE(opened) << error_text(opened.error());
  EXPECT_TRUE(opened->locked);
  EXPECT_EQ(opened->pages.size(), 1u);
}

// This document opens without a password, so the locked flag depends only on whether the caller
// passed text: empty text leaves it false, "anything" sets it.
TEST_F(OpenDocument, PasswordOnAnOpenFileDecidesLocked) {
  const fs::path path = corpus("001-trivial/minimal-document.pdf");
  auto with_empty = open_document(state, "pdf_1", path, std::string());
  ASSERT_TRUE(with_empty);
  EXPECT_FALSE(with_empty->locked);
  auto with_text = open_document(state, "pdf_2", path, std::string("anything"));
  ASSERT_TRUE(with_text);
  EXPECT_TRUE(with_text->locked);
}

TEST_F(OpenDocument, FilesThatAreNotPdfs) {
  // One opaque pixel is enough for a valid PNG, a readable file that is not a PDF.
  const std::uint8_t pixel[4] = {1, 2, 3, 255};
  auto png = encode_rgba_png(pixel, 1, 1, 4);
  ASSERT_TRUE(png);
  write_bytes(dir.path / "picture.png", std::string(png->begin(), png->end()));
  EXPECT_EQ(open_failure(state, dir.path / "picture.png", std::nullopt), "This file is not a PDF that can be read.");
  // A file of no bytes is read without error and is refused only when the library tries to load
  // it.
  write_bytes(dir.path / "empty.pdf", "");
  EXPECT_EQ(open_failure(state, dir.path / "empty.pdf", std::nullopt), "This file is not a PDF that can be read.");
  EXPECT_TRUE(state.documents.empty());
}

TEST_F(OpenDocument, UnreadablePathsNameTheSystemReason) {
  const fs::path missing = dir.path / "missing.pdf";
  EXPECT_EQ(open_failure(state, missing, std::nullopt),
            "Could not read " + missing.string() + ": No such file or directory (os error 2)");
  // Passes the folder itself as the path. The system reason has to show through, which ties the
  // test to the system's own wording and numbers.
  EXPECT_EQ(open_failure(state, dir.path, std::nullopt),
            "Could not read " + dir.path.string() + ": Is a directory (os error 21)");
}

TEST_F(OpenDocument, PdfWithoutPagesIsRefused) {
  // A catalog with an empty page tree: the library can load it, and the refusal comes from the
  // page count check in open_document.
  write_bytes(dir.path / "none.pdf", make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  EXPECT_EQ(open_failure(state, dir.path / "none.pdf", std::nullopt), "This PDF has no pages.");
  EXPECT_TRUE(state.documents.empty());
}

TEST_F(OpenDocument, FailedOpeningLeavesOpenDocumentsAlone) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  // The failing call uses the id that is already open, so the path check below would notice if the
  // old entry had been replaced or dropped.
  EXPECT_NE(open_failure(state, dir.path / "missing.pdf", std::nullopt), "opened");
  EXPECT_EQ(state.documents.size(), 1u);
  EXPECT_EQ(state.documents.at("pdf_1").path, corpus("001-trivial/minimal-document.pdf"));
}

TEST_F(OpenDocument, SameIdReplacesTheOldDocument) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  auto again = open_document(state, "pdf_1", corpus("004-pdflatex-4-pages/pdflatex-4-pages.pdf"), std::nullopt);
  ASSERT_TRUE(again);
  EXPECT_EQ(state.documents.size(), 1u);
  // Four pages instead of one prove that the entry holds the second file.
  EXPECT_EQ(document_summary(state.documents.at("pdf_1")).pages.size(), 4u);
}

TEST_F(OpenDocument, FileIsReadOnce) {
  const fs::path copy = dir.path / "copy.pdf";
  fs::copy_file(corpus("001-trivial/minimal-document.pdf"), copy);
  ASSERT_TRUE(open_document(state, "pdf_1", copy, std::nullopt));
  // With the file gone, both the summary and the rendering can only work from the bytes held in
  // memory.
  fs::remove(copy);
  EXPECT_EQ(document_summary(state.documents.at("pdf_1")).pages.size(), 1u);
  auto picture = state.operations->render_page(state, "pdf_1", 0, 100);
  EXPECT_TRUE(picture);
}

// One document with a form and one without: only the first may hold a form handle, since
// load_pdf_document closes the environment again when the form type is none.
TEST_F(OpenDocument, FormDocumentsKeepTheirEnvironment) {
  ASSERT_TRUE(open_document(state, "pdf_1", corpus("012-libreoffice-form/libreoffice-form.pdf"), std::nullopt));
  ASSERT_TRUE(open_document(state, "pdf_2", corpus("001-trivial/minimal-document.pdf"), std::nullopt));
  EXPECT_NE(state.documents.at("pdf_1").pdf.form(), nullptr);
  EXPECT_EQ(state.documents.at("pdf_2").pdf.form(), nullptr);
}

TEST_F(OpenDocument, QuarterTurnedPageListsItsShownSize) {
  write_bytes(dir.path / "turned.pdf", single_page_pdf("/MediaBox [0 0 612 792] /Rotate 90"));
  auto opened = open_document(state, "pdf_1", dir.path / "turned.pdf", std::nullopt);
  ASSERT_TRUE(opened);
  // The media box is 612 by 792; the quarter turn swaps the sides, and the summary lists the size
  // as the reader sees it.
  EXPECT_FLOAT_EQ(opened->pages[0].width, 792);
  EXPECT_FLOAT_EQ(opened->pages[0].height, 612);
}

}  // namespace
}  // namespace pdf_engine::testing
