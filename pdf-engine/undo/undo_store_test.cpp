/*
 * Exercises the undo store through pushes and pops against real files in a temporary folder. Tiny
 * values set directly in memory_budget force steps onto disk with a few bytes of text, and the
 * checks then compare the byte count, the file numbers and the popped text. Failures are provoked
 * through the file system itself, by a parent that is a file or a step file removed early.
 */
#include "undo/undo_store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "testing/temp_folder.hpp"

namespace pdf_engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

PdfBytes bytes_of(const std::string& text) { return PdfBytes(text.begin(), text.end()); }

std::string text_of(const PdfBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // The empty braces make the end-of-stream iterator; a file that cannot be opened reads as an
  // empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty store and a failed pop both give "<nothing>", but only the failed pop also fails the
// expectation.
std::string pop_text(UndoStore& store) {
  auto popped = pop_undo_step(store);
  EXPECT_TRUE(popped.has_value());
  if (!popped || !popped.value()) return "<nothing>";
  return text_of(*popped.value());
}

TEST(UndoStore, KeepsThirtyStepsAndUndoesNewestFirst) {
  TempFolder temp;
  UndoStore store(temp / "doc");
  // Push 31 drops step 1 for the step limit, which does not count as a loss, so the answer stays
  // 0.
  for (int i = 1; i <= 31; ++i) EXPECT_EQ(push_undo_step(store, bytes_of("step " + std::to_string(i))), 0u);
  EXPECT_EQ(store.steps.size(), 30u);
  for (int i = 31; i >= 2; --i) EXPECT_EQ(pop_text(store), "step " + std::to_string(i));
  auto empty = pop_undo_step(store);
  // Popping an empty store is a success that holds no bytes: the outer result has a value, the
  // inner optional has none.
  ASSERT_TRUE(empty.has_value());
  EXPECT_FALSE(empty.value().has_value());
  EXPECT_EQ(store.bytes_in_memory, 0u);
  EXPECT_FALSE(fs::exists(temp / "doc"));  // nothing ever went to disk
}

TEST(UndoStore, OverBudgetOldestStepsGoToNumberedFilesAndComeBack) {
  TempFolder temp;
  UndoStore store(temp / "doc");
  store.memory_budget = 10;
  push_undo_step(store, bytes_of("aaaaaaaa"));
  EXPECT_EQ(store.bytes_in_memory, 8u);
  // 8 + 8 = 16 is over 10, so the first step goes to 1.pdf and 8 bytes remain; the third push
  // sends the second step to 2.pdf the same way.
  push_undo_step(store, bytes_of("bbbbbbbb"));
  push_undo_step(store, bytes_of("cccccccc"));
  EXPECT_EQ(store.bytes_in_memory, 8u);
  EXPECT_EQ(store.file_counter, 2u);
  EXPECT_EQ(file_text(temp / "doc" / "1.pdf"), "aaaaaaaa");
  EXPECT_EQ(file_text(temp / "doc" / "2.pdf"), "bbbbbbbb");

  struct stat info;
  ASSERT_EQ(::stat((temp / "doc").c_str(), &info), 0);
  // The mask removes the file type bits but keeps the set-id and sticky bits, so those must be
  // clear too.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat((temp / "doc" / "1.pdf").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  EXPECT_EQ(pop_text(store), "cccccccc");
  EXPECT_EQ(pop_text(store), "bbbbbbbb");
  EXPECT_FALSE(fs::exists(temp / "doc" / "2.pdf"));
  // The counter never goes back: the next file takes number 3.
  push_undo_step(store, bytes_of("dddddddd"));
  // The d step alone fitted at 8 bytes; this push makes 16, and d is the oldest step still in
  // memory because a is already on disk.
  push_undo_step(store, bytes_of("eeeeeeee"));
  EXPECT_EQ(file_text(temp / "doc" / "3.pdf"), "dddddddd");
  EXPECT_EQ(pop_text(store), "eeeeeeee");
  EXPECT_EQ(pop_text(store), "dddddddd");
  EXPECT_EQ(pop_text(store), "aaaaaaaa");
  // Pops delete the step files but leave the folder, which goes only with the store.
  EXPECT_TRUE(fs::is_empty(temp / "doc"));
}

TEST(UndoStore, ASnapshotLargerThanTheBudgetGoesToDiskAtOnce) {
  TempFolder temp;
  UndoStore store(temp / "doc");
  store.memory_budget = 4;
  // Starting at 6 shows that the file number comes from the counter and not from the number of
  // steps.
  store.file_counter = 6;
  // These 9 bytes exceed the budget of 4 on their own, so even the newest step goes to disk.
  push_undo_step(store, bytes_of("too large"));
  EXPECT_EQ(store.bytes_in_memory, 0u);
  ASSERT_EQ(store.steps.size(), 1u);
  EXPECT_EQ(std::get<OnDisk>(store.steps.front()).file, temp / "doc" / "7.pdf");
}

TEST(UndoStore, DroppingTheThirtyFirstStepDeletesItsFile) {
  TempFolder temp;
  UndoStore store(temp / "doc");
  // With no budget, a step of even one byte goes to disk during its own push, so step n lands in
  // n.pdf and the 31st push deletes 1.pdf.
  store.memory_budget = 0;
  for (int i = 0; i < 31; ++i) push_undo_step(store, bytes_of("x"));
  EXPECT_FALSE(fs::exists(temp / "doc" / "1.pdf"));
  EXPECT_TRUE(fs::exists(temp / "doc" / "2.pdf"));
  EXPECT_EQ(store.steps.size(), 30u);
}

TEST(UndoStore, WithoutDiskRoomOlderStepsAreLostAndTheNewestStaysInMemory) {
  TempFolder temp;
  { std::ofstream(temp / "file") << "in the way"; }
  UndoStore store(temp / "file" / "doc");  // cannot be made: its parent is a file
  store.memory_budget = 10;
  // 8 bytes fit in the budget of 10, so the unusable folder is not touched yet.
  EXPECT_EQ(push_undo_step(store, bytes_of("aaaaaaaa")), 0u);
  // The older step cannot go to disk and is dropped.
  EXPECT_EQ(push_undo_step(store, bytes_of("bbbbbbbb")), 1u);
  EXPECT_EQ(store.steps.size(), 1u);
  // Of the 16 bytes, the 8 of the dropped step are gone and the rest fits the budget.
  EXPECT_EQ(store.bytes_in_memory, 8u);
  // Alone over the budget, the newest step cannot go either and stays in memory.
  EXPECT_EQ(push_undo_step(store, bytes_of("cccccccccccc")), 1u);
  EXPECT_EQ(store.steps.size(), 1u);
  // 8 + 12 = 20 first costs the older step; the 12 bytes left are still over 10, and the failed
  // write puts them back into the count.
  EXPECT_EQ(store.bytes_in_memory, 12u);
  // Now the 12-byte step is no longer the newest, so at 13 bytes it is the one lost.
  EXPECT_EQ(push_undo_step(store, bytes_of("d")), 1u);
  EXPECT_EQ(pop_text(store), "d");
  EXPECT_TRUE(store.steps.empty());
}

TEST(UndoStore, AStepFileThatCannotBeReadIsReportedAndUsedUp) {
  TempFolder temp;
  UndoStore store(temp / "doc");
  store.memory_budget = 0;
  push_undo_step(store, bytes_of("gone"));
  // Removing the file behind the store's back makes the read fail while the step is still listed.
  fs::remove(temp / "doc" / "1.pdf");
  auto popped = pop_undo_step(store);
  ASSERT_FALSE(popped.has_value());
  EXPECT_EQ(error_text(popped.error()), "Could not read the undo step " + (temp / "doc" / "1.pdf").string() +
                                            ": No such file or directory (os error 2)");
  EXPECT_TRUE(store.steps.empty());
}

TEST(UndoStore, DroppingTheStoreRemovesItsFolder) {
  TempFolder temp;
  {
    UndoStore store(temp / "doc");
    store.memory_budget = 0;
    push_undo_step(store, bytes_of("on disk"));
    // Both stores end at the closing brace, yet only the new one still names the folder. The file
    // has to survive the move and go with its new owner.
    UndoStore moved = std::move(store);
    EXPECT_TRUE(fs::exists(temp / "doc" / "1.pdf"));
  }
  EXPECT_FALSE(fs::exists(temp / "doc"));
}

TEST(UndoStore, RoomNoteWording) {
  struct Case {
    uint64_t count;
    const char* word;
    const char* note;
  } cases[] = {
      {1, "change", "There was no room on the disk for older undo steps, so Undo now reaches back 1 change less."},
      {2, "change", "There was no room on the disk for older undo steps, so Undo now reaches back 2 changes less."},
      {1, "edit", "There was no room on the disk for older undo steps, so Undo now reaches back 1 edit less."},
      {12, "edit", "There was no room on the disk for older undo steps, so Undo now reaches back 12 edits less."},
  };
  for (const Case& c : cases) EXPECT_EQ(undo_room_note(c.count, c.word), c.note);
}

}  // namespace
}  // namespace pdf_engine
