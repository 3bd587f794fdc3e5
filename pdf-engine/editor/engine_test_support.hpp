#pragma once
// Shared pieces of the engine's document tests: the real PDF library bound for the process, an
// engine state around it, hand-made PDFs, corpus paths and PNG reading.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "operations/engine_operations.hpp"
#include "engine/engine_state.hpp"
#include "engine/pdfium_binding.hpp"

namespace pdf_engine::testing {

namespace fs = std::filesystem;

inline fs::path corpus(const std::string& relative) { return fs::path(FOLVANE_CORPUS_DIR) / relative; }

struct TempDir {
  fs::path path;
  TempDir() {
    static std::atomic<int> serial{0};
    path = fs::temp_directory_path() /
           ("folvane-engine-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A PDF with a correct cross-reference table; objects[i] is object i + 1, object 1 the catalog.
inline std::string make_pdf(const std::vector<std::string>& objects) {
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
  return out;
}

// One page with `page_keys` in its dictionary and `content` as its content stream.
inline std::string single_page_pdf(const std::string& page_keys, const std::string& content = "") {
  return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << >> " + page_keys + " >>",
                   "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// The real library, bound once for the test process; a library that cannot be bound fails the
// test with the reason.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pdfium_bound()) {
      auto bound = bind_pdfium(FOLVANE_PDFIUM_PATH);
      if (!bound) FAIL() << "the PDF library cannot be bound: " << bound.error();
    }
    state.library = &pdfium();
    state.operations = std::make_shared<const EngineOperations>(default_engine_operations());
  }
  void TearDown() override { state.documents.clear(); }

  EngineState state;
  TempDir dir;
};

struct DecodedPng {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<unsigned char> rgba;
  const unsigned char* at(unsigned x, unsigned y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline DecodedPng decode_png(const std::vector<std::uint8_t>& bytes) {
  DecodedPng out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.width = image.width;
  out.height = image.height;
  return out;
}

}  // namespace pdf_engine::testing
