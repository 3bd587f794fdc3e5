/*
 * Checks the search for the PDF library file against real files in a scratch folder, then against
 * this build's own library. Each fixture test starts with empty resources and bin folders under
 * root_, places files, folders or links where the search looks, and compares the path it gets
 * back. The build tree's folder is left uncreated, so an expected build_copy_ usually means the
 * untested fallback. The last two tests use no fixture and ask about the running test program
 * itself.
 */
#include "shell/pdf_library_choice.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class PdfLibraryChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side, and tests within one run, out of
    // each other's folders.
    root_ = fs::temp_directory_path() / ("folvane-libchoice-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    resources_ = root_ / "lib" / "folvane";
    bin_ = root_ / "bin";
    exe_ = bin_ / "folvane";
    // The ".." stays in the path on purpose: the search must hand it back as it was given, and the
    // tests compare it with build_copy_ unnormalised.
    build_dir_ = root_ / "src" / "desktop" / ".." / "resources" / "pdfium";
    build_copy_ = build_dir_ / "libpdfium.so";
    fs::create_directories(resources_);
    fs::create_directories(bin_);
  }
  void TearDown() override { fs::remove_all(root_); }
  // The stream closes at the end of the statement, so the file is on disk when touch returns. The
  // parent folder must exist, else no file appears and nothing is reported.
  static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path root_;
  fs::path resources_, bin_, exe_, build_dir_, build_copy_;
};

TEST_F(PdfLibraryChoice, ResourcesFolderWinsOverTheProgramsFolder) {
  touch(resources_ / "libpdfium.so");
  touch(bin_ / "libpdfium.so");
  EXPECT_EQ(desktop::choose_pdf_library(resources_, exe_, build_dir_), resources_ / "libpdfium.so");
}

TEST_F(PdfLibraryChoice, AFolderNamedLikeTheLibraryIsSkipped) {
  // A test for mere existence would accept this folder; the search wants a file.
  fs::create_directories(resources_ / "libpdfium.so");
  touch(bin_ / "libpdfium.so");
  EXPECT_EQ(desktop::choose_pdf_library(resources_, exe_, build_dir_), bin_ / "libpdfium.so");
}

TEST_F(PdfLibraryChoice, ALinkCountsByWhatItNames) {
  touch(root_ / "real.so");
  fs::create_symlink(root_ / "real.so", resources_ / "libpdfium.so");
  EXPECT_EQ(desktop::choose_pdf_library(resources_, exe_, build_dir_), resources_ / "libpdfium.so");
  fs::remove(root_ / "real.so");  // now a broken link: skipped
  EXPECT_EQ(desktop::choose_pdf_library(resources_, exe_, build_dir_), build_copy_);
}

TEST_F(PdfLibraryChoice, WithoutAnyCopyTheBuildTreePathIsTakenUntested) {
  const fs::path chosen = desktop::choose_pdf_library(std::nullopt, std::nullopt, build_dir_);
  EXPECT_EQ(chosen, build_copy_);
  EXPECT_NE(chosen.string().find("/../"), std::string::npos) << "kept unnormalised";
  // A bare program name has no folder part, and the resources folder is empty here, so the last
  // place is still the answer.
  EXPECT_EQ(desktop::choose_pdf_library(resources_, fs::path("folvane"), build_dir_), build_copy_);
}

TEST_F(PdfLibraryChoice, FindingNoCopyNamesEveryPlaceLookedAt) {
  const desktop::PdfLibrarySearch search = desktop::search_pdf_library(resources_, exe_, build_dir_);
  EXPECT_EQ(search.found, std::nullopt);
  EXPECT_EQ(search.chosen(), build_copy_);
  // Pins the whole sentence: commas between the places, "or" before the last one, and the same
  // order as the search.
  EXPECT_EQ(search.not_found_text(), "No PDF library file at " + (resources_ / "libpdfium.so").string() + ", " +
                                         (bin_ / "libpdfium.so").string() + " or " + build_copy_.string() + ".");
  // Creates src/desktop as well, which must exist for the system to follow the ".." behind it.
  fs::create_directories(build_dir_);
  touch(build_copy_);
  EXPECT_EQ(desktop::search_pdf_library(resources_, exe_, build_dir_).found, build_copy_);
}

// A sanitizer build keeps its own instrumented library in its build folder: its programs must
// load that one, not the normal build's beside the sources (nor find none in a fresh clone).
TEST(PdfLibraryOfThisBuild, ThisBuildsProgramsFindThisBuildsOwnLibrary) {
  const auto self = desktop::executable_path();
  const desktop::PdfLibrarySearch search =
      desktop::search_pdf_library(desktop::resources_folder(self), self, desktop::build_tree_pdf_library_dir());
  // Stops the test here when nothing was found, since the next check dereferences found.
  ASSERT_TRUE(search.found.has_value()) << search.not_found_text();
  std::error_code error;
  // Compares the files themselves, not the spelling of their paths, so a ".." or a link on either
  // side does no harm. With the error argument a missing file gives false instead of an exception.
  EXPECT_TRUE(fs::equivalent(*search.found, FOLVANE_PDFIUM_PATH, error))
      << *search.found << " is not " << FOLVANE_PDFIUM_PATH;
}

TEST(PdfLibraryPlaces, ResourcesFolderSitsBesideTheBinFolder) {
  EXPECT_EQ(desktop::resources_folder(fs::path("/usr/bin/folvane")), fs::path("/usr/lib/folvane"));
  EXPECT_EQ(desktop::resources_folder(std::nullopt), std::nullopt);
  auto self = desktop::executable_path();
  ASSERT_TRUE(self.has_value());
  EXPECT_TRUE(fs::exists(*self));
}

}  // namespace
