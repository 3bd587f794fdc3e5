// Helpers shared by the library's tests: corpus files, small hand-made PDFs, rendering and
// the independent tools used as judges.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfium_interface.h"

namespace folvane_pdf::testing {

inline std::string corpus_path(const std::string& relative) {
  return std::string(FOLVANE_CORPUS_DIR) + "/" + relative;
}

inline std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "folvane-pdflib-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status and, when asked, its standard output.
inline int run_command(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A one-page-or-more PDF with a correct cross-reference table. `objects[i]` is object i + 1.
inline std::vector<unsigned char> make_pdf(const std::vector<std::string>& objects) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return {out.begin(), out.end()};
}

// A single page: `page_keys` go into the page dictionary, `pages_keys` into its parent,
// `content` is its content stream.
inline std::vector<unsigned char> make_single_page_pdf(const std::string& page_keys,
                                                       const std::string& pages_keys = "",
                                                       const std::string& content = "") {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                   "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages_keys + " >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> " + page_keys + " >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                       "\nendstream"});
}

// One page of `content` with Helvetica (WinAnsi) as /F1, and `resources` beside the fonts.
inline std::vector<unsigned char> helvetica_page_pdf(const std::string& content, const std::string& resources = "") {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> " + resources + " >> >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// A text object's text as FPDFTextObj_GetText reads it (up to 255 units).
inline std::u16string text_object_text(FPDF_PAGEOBJECT object, FPDF_TEXTPAGE text_page) {
  std::u16string text(256, u'\0');
  const unsigned long bytes =
      FPDFTextObj_GetText(object, text_page, reinterpret_cast<FPDF_WCHAR*>(text.data()), text.size() * 2);
  text.resize(bytes >= 2 ? bytes / 2 - 1 : 0);
  return text;
}

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FPDF_InitLibrary(); }
};

// A document loaded from bytes.
struct LoadedDocument {
  std::vector<unsigned char> bytes;
  FPDF_DOCUMENT doc = nullptr;

  explicit LoadedDocument(std::vector<unsigned char> data, const char* password = nullptr)
      : bytes(std::move(data)) {
    doc = FPDF_LoadMemDocument64(bytes.data(), bytes.size(), password);
  }
  explicit LoadedDocument(const std::string& path, const char* password = nullptr)
      : LoadedDocument(read_file(path), password) {}
  ~LoadedDocument() {
    if (doc) FPDF_CloseDocument(doc);
  }
  LoadedDocument(const LoadedDocument&) = delete;
  LoadedDocument& operator=(const LoadedDocument&) = delete;
};

// A page that closes itself.
struct LoadedPage {
  FPDF_PAGE page = nullptr;
  LoadedPage(FPDF_DOCUMENT doc, int index) : page(FPDF_LoadPage(doc, index)) {}
  ~LoadedPage() {
    if (page) FPDF_ClosePage(page);
  }
  LoadedPage(const LoadedPage&) = delete;
  LoadedPage& operator=(const LoadedPage&) = delete;
};

// A page's characters as the library reads them (others than ASCII as '?').
inline std::string page_text(FPDF_PAGE page) {
  FPDF_TEXTPAGE text = FPDFText_LoadPage(page);
  std::string out;
  for (int i = 0; i < FPDFText_CountChars(text); ++i) {
    const unsigned int c = FPDFText_GetUnicode(text, i);
    out += c < 128 ? static_cast<char>(c) : '?';
  }
  FPDFText_ClosePage(text);
  return out;
}

// Every page's text, in page order.
inline std::vector<std::string> page_texts(FPDF_DOCUMENT doc) {
  std::vector<std::string> texts;
  for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
    LoadedPage page(doc, i);
    texts.push_back(page_text(page.page));
  }
  return texts;
}

// Saves a document into memory (flags as FPDF_SaveAsCopy takes them).
inline std::vector<unsigned char> save_to_memory(FPDF_DOCUMENT doc, bool* ok = nullptr, FPDF_DWORD flags = 0) {
  struct Writer : FPDF_FILEWRITE {
    std::vector<unsigned char> bytes;
  } writer;
  writer.version = 1;
  writer.WriteBlock = [](FPDF_FILEWRITE* self, const void* data, unsigned long size) -> int {
    auto* w = static_cast<Writer*>(self);
    w->bytes.insert(w->bytes.end(), static_cast<const unsigned char*>(data),
                    static_cast<const unsigned char*>(data) + size);
    return 1;
  };
  const bool saved = FPDF_SaveAsCopy(doc, &writer, flags) != 0;
  if (ok) *ok = saved;
  return writer.bytes;
}

// An RGB picture, rows top to bottom.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Renders a whole page as shown, white underneath, into an RGB picture.
inline Picture render_page(FPDF_PAGE page, int width, int height, int flags = FPDF_ANNOT,
                           FPDF_FORMHANDLE form = nullptr) {
  Picture picture{width, height, {}};
  FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRA, nullptr, 0);
  if (bitmap == nullptr) return picture;
  FPDFBitmap_FillRect(bitmap, 0, 0, width, height, 0xFFFFFFFF);
  FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, flags);
  if (form) FPDF_FFLDraw(form, bitmap, page, 0, 0, width, height, 0, flags);
  const auto* bytes = static_cast<const unsigned char*>(FPDFBitmap_GetBuffer(bitmap));
  const int stride = FPDFBitmap_GetStride(bitmap);
  picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = bytes + y * stride + x * 4;
      picture.rgb.insert(picture.rgb.end(), {p[2], p[1], p[0]});
    }
  }
  FPDFBitmap_Destroy(bitmap);
  return picture;
}

// Reads a binary PPM (P6) picture as written by pdftoppm.
inline Picture read_ppm(const std::string& path) {
  Picture picture;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max_value = 0;
  in >> magic >> picture.width >> picture.height >> max_value;
  in.get();
  if (magic != "P6" || max_value != 255) return {};
  picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
  return picture;
}

// Mean absolute difference per channel of two pictures of one size (255 when sizes differ).
inline double mean_difference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 255.0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
  return sum / static_cast<double>(a.rgb.size());
}

// Count of pixels that are not near white.
inline size_t ink_pixels(const Picture& p) {
  size_t n = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    if (p.rgb[i] < 200 || p.rgb[i + 1] < 200 || p.rgb[i + 2] < 200) ++n;
  }
  return n;
}

}  // namespace folvane_pdf::testing
