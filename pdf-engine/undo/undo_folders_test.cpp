/*
 * Checks folder naming, the sweep and the drop, together with the private folder and file helpers
 * beneath them. The tests work in temporary folders of their own, and the sweep gets a fixed "now"
 * where age matters, so folders can be stamped to the exact second around the one-hour limit.
 */
#include "undo/undo_folders.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "testing/temp_folder.hpp"
#include "undo/private_files.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Clock = std::chrono::system_clock;

// A negative age puts the folder in the future. The stamp has to come last, since creating the
// file inside updates the folder's modification time.
void make_folder_aged(const fs::path& folder, Clock::time_point now, std::chrono::seconds age) {
  fs::create_directories(folder);
  { std::ofstream(folder / "1.pdf") << "%PDF"; }
  auto when = std::chrono::duration_cast<std::chrono::nanoseconds>((now - age).time_since_epoch());
  struct timespec times[2];
  // Whole seconds and the rest are stored apart: an age of 3601 s before 1,800,000,000 gives
  // 1,799,996,399 s and 0 ns.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(when.count() / 1'000'000'000);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(when.count() % 1'000'000'000);
  ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(UndoFolders, RootAndDocumentFolderNames) {
  EXPECT_EQ(undo_folder_path(), fs::temp_directory_path() / "Folvane" / "undo");
  EXPECT_EQ(document_undo_folder("pdf_3"),
            undo_folder_path() / (std::to_string(::getpid()) + "-pdf_3"));
}

TEST(UndoFolders, SweepRemovesOtherRunsFoldersOlderThanAnHour) {
  TempFolder root;
  // A whole second after the hour keeps the test clear of the clock's rounding.
  const auto now = Clock::time_point(std::chrono::seconds(1'800'000'000));
  const std::string own = std::to_string(::getpid()) + "-pdf_1";
  // Exactly one hour is still kept, because the sweep asks for more than 3600 seconds; the next
  // folder, one second older, goes.
  make_folder_aged(root / "1-pdf_1", now, std::chrono::seconds(3600));
  make_folder_aged(root / "2-pdf_1", now, std::chrono::seconds(3601));
  // Far past the limit, so the process id prefix is all that keeps it.
  make_folder_aged(root / own, now, std::chrono::hours(100));
  make_folder_aged(root / "3-pdf_1", now, -std::chrono::seconds(10));  // from the future
  sweep_undo_folders(root.path(), now);
  EXPECT_TRUE(fs::exists(root / "1-pdf_1"));
  EXPECT_FALSE(fs::exists(root / "2-pdf_1"));
  EXPECT_TRUE(fs::exists(root / own));
  EXPECT_TRUE(fs::exists(root / "3-pdf_1"));
}

TEST(UndoFolders, SweepOfAMissingRootDoesNothing) {
  TempFolder temp;
  sweep_undo_folders(temp / "missing");
  EXPECT_FALSE(fs::exists(temp / "missing"));
}

TEST(UndoFolders, SweepLeavesARootThatIsALinkAlone) {
  TempFolder temp;
  const auto now = Clock::time_point(std::chrono::seconds(1'800'000'000));
  // Two hours old, so it would be deleted if the sweep went through the link; its survival shows
  // that the root itself was turned down.
  make_folder_aged(temp / "real" / "2-pdf_1", now, std::chrono::hours(2));
  fs::create_directory_symlink(temp / "real", temp / "link");
  sweep_undo_folders(temp / "link", now);
  EXPECT_TRUE(fs::exists(temp / "real" / "2-pdf_1"));
}

TEST(UndoFolders, DropRemovesTheFolderAndIgnoresAMissingOne) {
  TempFolder temp;
  fs::create_directories(temp / "doc");
  { std::ofstream(temp / "doc" / "4.pdf") << "%PDF"; }
  drop_undo_folder(temp / "doc");
  EXPECT_FALSE(fs::exists(temp / "doc"));
  // The second call finds nothing and must return without throwing.
  drop_undo_folder(temp / "doc");
}

TEST(PrivateFiles, FoldersAreMadePrivateAndForeignOnesRefused) {
  TempFolder temp;
  ASSERT_TRUE(make_private_folders(temp / "a" / "b"));
  struct stat info;
  // The parent is looked at, not the last folder: missing parents get the private mode too.
  ASSERT_EQ(::stat((temp / "a").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  fs::create_directory(temp / "open");
  // Open to everyone at first, so the 0700 below can come only from narrowing an existing folder.
  fs::permissions(temp / "open", fs::perms::all);
  ASSERT_TRUE(make_private_folders(temp / "open"));
  ASSERT_EQ(::stat((temp / "open").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  fs::create_directory(temp / "elsewhere");
  fs::create_directory_symlink(temp / "elsewhere", temp / "link");
  // The link is a parent here, not the final folder. It must be refused before "doc" is made, or
  // the folder would turn up in "elsewhere".
  auto linked = make_private_folders(temp / "link" / "doc");
  ASSERT_FALSE(linked);
  EXPECT_EQ(error_text(linked.error()),
            "Could not create " + (temp / "link" / "doc").string() + ": it is a link or belongs to another user");
  EXPECT_FALSE(fs::exists(temp / "elsewhere" / "doc"));

  // Giving a folder to another user takes root rights, so other users skip this part.
  if (::geteuid() == 0) {
    fs::create_directory(temp / "foreign");
    ASSERT_EQ(::chown((temp / "foreign").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(make_private_folders(temp / "foreign" / "doc"));
  }
}

TEST(PrivateFiles, FilesAreWrittenFreshWithoutFollowingLinks) {
  TempFolder temp;
  { std::ofstream(temp / "victim") << "keep me"; }
  // The link sits where the file is to go. Writing must replace the link and leave its target
  // untouched.
  fs::create_symlink(temp / "victim", temp / "1.pdf");
  ASSERT_TRUE(write_private_file(temp / "1.pdf", {'%', 'P', 'D', 'F'}));
  EXPECT_FALSE(fs::is_symlink(temp / "1.pdf"));
  std::ifstream victim(temp / "victim");
  std::string kept;
  std::getline(victim, kept);
  EXPECT_EQ(kept, "keep me");
  struct stat info;
  ASSERT_EQ(::stat((temp / "1.pdf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  fs::create_symlink(temp / "victim", temp / "2.pdf");
  // The target is readable, so the link is the sole reason for the failure.
  EXPECT_FALSE(read_file_no_follow(temp / "2.pdf"));
}

}  // namespace
}  // namespace pdf_engine
