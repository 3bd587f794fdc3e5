// Helpers shared by the library's tests: corpus files and library set-up.
#pragma once

#include <gtest/gtest.h>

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

class LibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { FPDF_InitLibrary(); }
};

// A document loaded from bytes that the fixture keeps alive.
struct LoadedDocument {
  std::vector<unsigned char> bytes;
  FPDF_DOCUMENT doc = nullptr;

  explicit LoadedDocument(const std::string& path, const char* password = nullptr)
      : bytes(read_file(path)) {
    doc = FPDF_LoadMemDocument64(bytes.data(), bytes.size(), password);
  }
  ~LoadedDocument() {
    if (doc) FPDF_CloseDocument(doc);
  }
  LoadedDocument(const LoadedDocument&) = delete;
  LoadedDocument& operator=(const LoadedDocument&) = delete;
};

}  // namespace folvane_pdf::testing
