/*
 * Opens documents for tests and turns them into things a test can compare: pixels, saved bytes and
 * command output. A test binds the library first, since opening and rendering both go through
 * pdfium(). Pictures come from two renderers, the bound library working on the open document and
 * pdftoppm working on a file, and both arrive as tightly packed RGBA rows.
 */
#include "testing/engine_fixture.hpp"

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "editor/open_document.hpp"
#include "engine/pdfium_binding.hpp"
#include "undo/snapshot.hpp"

namespace pdf_engine::testing {

namespace fs = std::filesystem;

fs::path corpus_file(const std::string& relative) { return fs::path(FOLVANE_CORPUS_DIR) / relative; }

std::optional<std::string> bind_test_library() {
  // A library that is already bound counts as success, so every test may call this.
  if (pdfium_bound()) return std::nullopt;
  auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH);
  if (!bound) return "the PDF library cannot be bound: " + bound.error();
  return std::nullopt;
}

Document& open_test_document(EngineState& state, const std::string& id, const fs::path& file,
                             const fs::path& undo_root, std::optional<std::string> password) {
  state.library = &pdfium();
  auto opened = open_document(state, id, file, std::move(password));
  if (!opened) throw std::runtime_error(error_text(opened.error()));
  Document& document = state.documents.at(id);
  // The document exists in the state only after opening, so its undo folder is set here; the id
  // keeps documents sharing one undo_root apart.
  document.undo.folder = undo_root / id;
  return document;
}

Picture render_with_library(const Document& document, uint32_t page_index, int width) {
  const PdfiumCalls& library = pdfium();
  Picture picture;
  FPDF_PAGE page = library.FPDF_LoadPage(document.pdf.handle(), static_cast<int>(page_index));
  if (page == nullptr) return picture;
  float shown_width = library.FPDF_GetPageWidthF(page);
  float shown_height = library.FPDF_GetPageHeightF(page);
  picture.width = width;
  // Height follows the page's proportions, rounded to the nearest pixel: a 612 by 792 page at
  // width 306 gives 396.
  picture.height = static_cast<int>(shown_height * width / shown_width + 0.5f);
  FPDF_BITMAP bitmap = library.FPDFBitmap_CreateEx(picture.width, picture.height, FPDFBitmap_BGRA, nullptr, 0);
  // Rendering paints only the page's own content, so the white paper has to be laid down first.
  library.FPDFBitmap_FillRect(bitmap, 0, 0, picture.width, picture.height, 0xFFFFFFFF);
  // The bitmap is BGRA, but the reversed byte order makes the library write RGBA, as Picture
  // expects.
  library.FPDF_RenderPageBitmap(bitmap, page, 0, 0, picture.width, picture.height, 0,
                                FPDF_ANNOT | FPDF_REVERSE_BYTE_ORDER);
  const auto* buffer = static_cast<const uint8_t*>(library.FPDFBitmap_GetBuffer(bitmap));
  int stride = library.FPDFBitmap_GetStride(bitmap);
  picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
  for (int y = 0; y < picture.height; ++y) {
    // Rows are copied one by one because the bitmap's stride may be wider than width * 4, while
    // Picture has no padding.
    std::copy(buffer + static_cast<size_t>(y) * stride, buffer + static_cast<size_t>(y) * stride + picture.width * 4,
              picture.rgba.begin() + static_cast<size_t>(y) * picture.width * 4);
  }
  library.FPDFBitmap_Destroy(bitmap);
  library.FPDF_ClosePage(page);
  return picture;
}

namespace {

// Reads a binary PPM (P6) as RGBA.
Picture read_ppm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  // Exactly one whitespace byte separates the header from the pixels; skipping more could swallow
  // pixel bytes that look like whitespace.
  in.get();
  Picture picture;
  if (magic != "P6" || depth != 255) return picture;
  picture.width = width;
  picture.height = height;
  std::vector<char> rgb(static_cast<size_t>(width) * height * 3);
  in.read(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  picture.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    for (int c = 0; c < 3; ++c) picture.rgba[i * 4 + c] = static_cast<uint8_t>(rgb[i * 3 + c]);
    picture.rgba[i * 4 + 3] = 255;
  }
  return picture;
}

}  // namespace

Picture render_with_poppler(const fs::path& file, int page) {
  // With -singlefile pdftoppm adds just ".ppm" to this stem, without a page number, so the
  // result's name is known.
  fs::path stem = file.parent_path() / ("poppler-" + std::to_string(page));
  std::string command = "pdftoppm -r 72 -singlefile -f " + std::to_string(page) + " -l " +
                        std::to_string(page) + " " + quoted(file) + " " + quoted(stem);
  if (run_command(command).status != 0) return {};
  return read_ppm(stem.string() + ".ppm");
}

CommandResult run_command(const std::string& command) {
  CommandResult result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, got);
  int status = ::pclose(pipe);
  // A command the shell cannot find gives 127; one ended by a signal gives -1, the same as a pipe
  // that never opened.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string quoted(const fs::path& path) {
  std::string text = "'";
  for (char c : path.string()) {
    // A quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
    // added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') text += "'\\''";
    else text += c;
  }
  return text + "'";
}

std::vector<unsigned char> document_bytes(const Document& document) {
  auto bytes = take_snapshot(document.pdf.handle());
  // A failed snapshot comes back as an empty vector.
  return bytes ? std::move(bytes).value() : std::vector<unsigned char>{};
}

}  // namespace pdf_engine::testing
