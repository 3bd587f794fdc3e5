/*
 * Tests loading and binding against libraries whose paths come from macros. Only the last test
 * binds, and since a binding lasts as long as the process, it requires that nothing has bound a
 * library before it.
 */
#include "engine/pdfium_binding.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace pdf_engine {
namespace {

// The process id keeps simultaneous runs apart. The path lies in a directory of its own, created
// here, which the caller can remove whole; the file itself is left for the caller to write.
std::filesystem::path unique_temp_file(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("folvane-binding-" + std::to_string(getpid()) + "-" + name);
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(LoadPdfium, ResolvesEveryFunctionOfACompleteLibrary) {
  auto loaded = load_pdfium(FOLVANE_FAKE_PDFIUM);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_NE(loaded->functions().FPDF_InitLibrary, nullptr);
  EXPECT_NE(loaded->functions().FPDFText_GetUnicode, nullptr);
  // Calling through the pointer shows that it leads to working code; the fake library answers
  // zero.
  EXPECT_EQ(loaded->functions().FPDF_GetPageCount(nullptr), 0);
}

TEST(LoadPdfium, NamesTheMissingFunction) {
  auto loaded = load_pdfium(FOLVANE_FAKE_PDFIUM_LACKING);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "the library lacks the function FPDFText_GetUnicode");
}

TEST(LoadPdfium, AFileThatIsNotALibraryFailsWithTheLoadersReason) {
  auto path = unique_temp_file("not-a-library.so");
  std::ofstream(path) << "this is text, not a shared library\n";
  auto loaded = load_pdfium(path);
  ASSERT_FALSE(loaded);
  // rfind from position 0 tests for a prefix: the text after the parenthesis comes from the
  // system's loader and may differ.
  EXPECT_EQ(loaded.error().rfind("the library could not be loaded (", 0), 0u) << loaded.error();
  std::filesystem::remove_all(path.parent_path());
}

TEST(BindPdfium, BindsOnceAndCallsPassTheLock) {
  ASSERT_FALSE(pdfium_bound());
  ASSERT_TRUE(bind_pdfium(FOLVANE_FAKE_PDFIUM));
  EXPECT_TRUE(pdfium_bound());
  EXPECT_EQ(pdfium().FPDF_GetLastError(), 0u);

  auto again = bind_pdfium(FOLVANE_FAKE_PDFIUM);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "a PDF library is bound in this process already");

  // A call waits while another thread holds the library lock.
  std::unique_lock<std::mutex> held(pdfium_lock());
  std::atomic<bool> called{false};
  std::thread caller([&] {
    pdfium().FPDF_GetPageCount(nullptr);
    called = true;
  });
  // Holds whether or not the thread has started yet, because called is set only after a library
  // call that needs the held lock.
  EXPECT_FALSE(called.load());
  // Must come before join(), which would otherwise wait forever for the blocked call.
  held.unlock();
  caller.join();
  EXPECT_TRUE(called.load());
}

}  // namespace
}  // namespace pdf_engine
