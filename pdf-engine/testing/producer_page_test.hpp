#pragma once
// A test on one real PDF opened in the engine as "pdf_1": the library bound (or the test fails
// with the reason), the warnings of earlier tests taken away, and an undo folder of its own.

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/engine_state.hpp"
#include "testing/engine_fixture.hpp"
#include "replace/replace_test_pages.hpp"
#include "testing/temp_folder.hpp"

namespace pdf_engine::testing {

class ProducerPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto reason = bind_test_library()) FAIL() << *reason;
    take_logged_warnings();
  }
  void open(const std::filesystem::path& file) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " (made by the producer_pdfs target)";
    state.documents.clear();
    open_test_document(state, "pdf_1", file, temp.path());
  }

  EngineState state;
  TempFolder temp;
};

}  // namespace pdf_engine::testing
