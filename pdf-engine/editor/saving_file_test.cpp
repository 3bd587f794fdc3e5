/*
 * Checks how default names are chosen and how a save replaces its target, using short texts
 * instead of real PDFs because the saving code never looks at the content. Most tests put an old
 * target in a fresh folder, save through a small content writer, then compare the target's text
 * and look for leftovers. Failures are provoked at each stage: opening the working file, writing a
 * block, producing the content, naming the finished file and renaming it.
 */
#include "editor/saving_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <fstream>
#include <iterator>

#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void touch(const fs::path& file, const std::string& text = "") { std::ofstream(file) << text; }

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text is captured by value, so the writer stays valid after the argument is gone. "new" goes
// out as blocks of 1 and 2 bytes; a refusal returns an error of its own, which the saving code
// replaces with the system's.
ContentWriter writes(std::string text) {
  return [text](const BlockSink& sink) -> EngineResult<void> {
    // Two blocks, as the library hands them over.
    size_t half = text.size() / 2;
    if (!sink(text.data(), half) || !sink(text.data() + half, text.size() - half)) {
      return app_core::unexpected(EngineError("a block was refused"));
    }
    return {};
  };
}

// Nothing is saved here: a name counts as taken as soon as an entry exists, so empty files are
// enough to push the number up.
TEST(DefaultSavePath, NamesBesideTheOpenedFile) {
  TempFolder temp;
  EXPECT_EQ(default_save_path(temp / "a.pdf"), temp / "a (edited).pdf");
  touch(temp / "a (edited).pdf");
  EXPECT_EQ(default_save_path(temp / "a.pdf"), temp / "a (edited 2).pdf");
  touch(temp / "a (edited 2).pdf");
  EXPECT_EQ(default_save_path(temp / "a.pdf"), temp / "a (edited 3).pdf");

  // Only the text after the last dot is dropped, whatever its case, and a dot in first place
  // starts a name, not an extension: ".hidden" keeps its whole name.
  struct Case {
    const char* opened;
    const char* target;
  } cases[] = {
      {"report.final.PDF", "report.final (edited).pdf"},
      {"notes", "notes (edited).pdf"},
      {".hidden", ".hidden (edited).pdf"},
      {"scan.tar.gz", "scan.tar (edited).pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(default_save_path(temp / c.opened), temp / c.target) << c.opened;
  // Joining an empty name leaves a trailing slash and so no file name; the stem falls back to
  // "document" and the path itself serves as the folder.
  EXPECT_EQ(default_save_path(temp.path() / ""), temp / "document (edited).pdf");
  EXPECT_EQ(default_save_path("b.pdf"), fs::path("b (edited).pdf"));
}

TEST(SavingFile, WritesBesideTheTargetThenRenamesIt) {
  TempFolder temp;
  EXPECT_EQ(saving_path_for(temp / "out.pdf"), temp / "out.pdf.saving");
  touch(temp / "out.pdf", "old");
  // Whichever way the working file is made, this leftover must go: an unnamed file finds the name
  // taken, removes it and links again, while a named one is truncated on opening. Without the
  // truncation the longer old text would remain after the new content.
  touch(temp / "out.pdf.saving", "left over from an earlier failed save, longer than the new content");
  ASSERT_TRUE(save_through_saving_file(temp / "out.pdf", writes("%PDF-1.7 new")));
  EXPECT_EQ(file_text(temp / "out.pdf"), "%PDF-1.7 new");
  EXPECT_FALSE(fs::exists(temp / "out.pdf.saving"));
}

TEST(SavingFile, TheSavedFileKeepsThePermissionsOfTheOneItReplaces) {
  TempFolder temp;
  touch(temp / "shared.pdf", "old");
  // Read and write for the owner plus read for the group is 0640. The mode is set with fchmod,
  // which the umask does not alter, so the result is the same whatever umask the test runs under.
  fs::permissions(temp / "shared.pdf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(save_through_saving_file(temp / "shared.pdf", writes("new")));
  struct stat info;
  ASSERT_EQ(::stat((temp / "shared.pdf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(SavingFile, AMissingFolderLeavesNothingBehind) {
  TempFolder temp;
  auto saved = save_through_saving_file(temp / "missing" / "out.pdf", writes("new"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(error_text(saved.error()), "Could not write " + (temp / "missing" / "out.pdf").string() +
                                           ": No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

TEST(SavingFile, ARefusedBlockIsNamedByTheChosenFile) {
  // A file size limit refuses the block the way a full disk does.
  TempFolder temp;
  touch(temp / "full.pdf", "old");
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // The soft limit lets 8 bytes through. The 32-byte text arrives as two blocks of 16, so the
  // first write stores 8 bytes and the retry for the rest fails with EFBIG (27). SIGXFSZ has to be
  // ignored, or its default action would end the test process instead of letting write return that
  // error.
  const struct rlimit small = {8, before.rlim_max};
  ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Nothing is asserted until the limit and the signal are restored, since a failed ASSERT returns
  // at once and would leave both in force for later tests.
  auto saved = save_through_saving_file(temp / "full.pdf", writes("%PDF-1.7 longer than eight bytes"));
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, SIG_DFL);
  ASSERT_FALSE(saved);
  EXPECT_EQ(error_text(saved.error()),
            "Could not write " + (temp / "full.pdf").string() + ": File too large (os error 27)");
  EXPECT_EQ(file_text(temp / "full.pdf"), "old");
  // The one entry left is the target itself.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

// A save killed halfway: the child process writes one block and is killed.
TEST(SavingFile, ASaveKilledHalfwayLeavesOnlyTheOriginal) {
  TempFolder temp;
  touch(temp / "out.pdf", "old");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)save_through_saving_file(temp / "out.pdf", [](const BlockSink& sink) -> EngineResult<void> {
      // SIGKILL follows directly, so no cleanup code in the child can run; whatever is left in the
      // folder is what the kernel leaves.
      sink("%PDF-1.7 half", 13);
      ::kill(::getpid(), SIGKILL);
      return {};
    });
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Proves the child died inside the writer; had it got past the save it would have exited
  // normally with 0.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(file_text(temp / "out.pdf"), "old");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(temp.path())) names.push_back(entry.path().filename().string());
  // Holds where the file system supports O_TMPFILE: the unnamed file vanishes with its last
  // descriptor. With the named fallback, "out.pdf.saving" would still be here.
  EXPECT_EQ(names, std::vector<std::string>{"out.pdf"});

  // A ".saving" file left by a save killed after it was complete goes with the next save.
  touch(temp / "out.pdf.saving", "complete but never put in place");
  ASSERT_TRUE(save_through_saving_file(temp / "out.pdf", writes("%PDF-1.7 new")));
  EXPECT_EQ(file_text(temp / "out.pdf"), "%PDF-1.7 new");
  EXPECT_FALSE(fs::exists(temp / "out.pdf.saving"));
}

TEST(SavingFile, AFailedWriteLeavesTheTargetUntouched) {
  TempFolder temp;
  touch(temp / "out.pdf", "old");
  // Never calls the sink, so no write error is recorded and the writer's own sentence must come
  // through unchanged.
  auto failing = [](const BlockSink&) -> EngineResult<void> {
    return app_core::unexpected(EngineError("The PDF library reported an unknown error."));
  };
  auto saved = save_through_saving_file(temp / "out.pdf", failing);
  ASSERT_FALSE(saved);
  EXPECT_EQ(error_text(saved.error()), "The PDF library reported an unknown error.");
  EXPECT_EQ(file_text(temp / "out.pdf"), "old");
  EXPECT_FALSE(fs::exists(temp / "out.pdf.saving"));
}

TEST(SavingFile, AFailedRenameGivesItsSentenceAndRemovesTheTemporaryFile) {
  TempFolder temp;
  // A regular file cannot be renamed over a folder, so every step up to the rename succeeds and
  // only that last one fails.
  fs::create_directories(temp / "out.pdf" / "inside");  // a folder in the target's place
  auto saved = save_through_saving_file(temp / "out.pdf", writes("new"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "Could not put the saved PDF in place of " + (temp / "out.pdf").string() +
                                       " (is it open in another program?)");
  ASSERT_NE(saved.error().cause, nullptr);
  EXPECT_FALSE(fs::exists(temp / "out.pdf.saving"));
  EXPECT_TRUE(fs::exists(temp / "out.pdf" / "inside"));
}

// An unnamed file finds the name taken by something other than a regular file and gives up with
// EEXIST; the named fallback is stopped by O_NOFOLLOW. Either way the save fails and the file
// behind the link keeps its text.
TEST(SavingFile, ALinkInPlaceOfTheTemporaryFileIsNotFollowed) {
  TempFolder temp;
  touch(temp / "victim", "keep me");
  fs::create_symlink(temp / "victim", temp / "out.pdf.saving");
  EXPECT_FALSE(save_through_saving_file(temp / "out.pdf", writes("new")));
  EXPECT_EQ(file_text(temp / "victim"), "keep me");
}

}  // namespace
}  // namespace pdf_engine
