/*
 * Covers the way of a path from command line to queue: picking arguments, judging extensions,
 * comparing paths, admitting files and taking them out. The pure functions are checked against
 * tables of cases. The queue tests use real files in a temporary folder, because admission asks
 * the disk, and the last one runs several threads against one queue.
 */
#include "core/open_requests.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "core/core_test_support.hpp"

namespace app_core {
namespace {

using namespace app_core::testing;

// Compares exact text, since fs::path's own equality would treat "a//b" and "a/b" as the same.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(p.native());
  return out;
}

TEST(FileArguments, DropsTheProgramAndOptions) {
  // A lone "-" goes as an option, while the empty argument stays because it has no leading dash.
  EXPECT_EQ(texts(file_arguments({"/usr/bin/folvane", "-x", "a.pdf", "-", "", "--flag", "b.txt"})),
            (std::vector<std::string>{"a.pdf", "", "b.txt"}));
  EXPECT_TRUE(file_arguments({"/usr/bin/folvane"}).empty());
  EXPECT_TRUE(file_arguments({}).empty());
}

TEST(FileArguments, ASecondLaunchsRelativePathsAreTakenFromItsOwnFolder) {
  // The ".." is joined on but not resolved.
  EXPECT_EQ(texts(second_launch_paths({"folvane", "a.pdf", "/abs/b.pdf", "-v", "../c.pdf"}, "/home/u/docs")),
            (std::vector<std::string>{"/home/u/docs/a.pdf", "/abs/b.pdf", "/home/u/docs/../c.pdf"}));
}

TEST(PdfPaths, ExtensionAndEquality) {
  struct Extension {
    const char* path;
    bool pdf;
  };
  // In ".." the last dot is at index 1, so it passes the leading-dot check and fails on its empty
  // extension. "a..pdf" passes because only the last dot counts.
  const Extension extensions[] = {
      {"a.pdf", true},      {"A.PDF", true},      {"x/b.Pdf", true},   {"notes.pdf.txt", false},
      {".pdf", false},      {"..", false},        {"pdf", false},      {"a.pdfx", false},
      {"dir.pdf/", true},   {"", false},          {"a.", false},       {"a..pdf", true},
  };
  for (const Extension& e : extensions) EXPECT_EQ(has_pdf_extension(e.path), e.pdf) << e.path;

  struct Pair {
    const char* a;
    const char* b;
    bool same;
  };
  // The last two pairs may name the same file on disk, yet differ because a leading "." and a ".."
  // are kept as components.
  const Pair pairs[] = {
      {"/d/a.pdf", "/d//a.pdf", true},   {"/d/a.pdf", "/d/./a.pdf", true},
      {"/d/x/", "/d/x", true},           {"/D/a.pdf", "/d/a.pdf", false},
      {"/d/A.pdf", "/d/a.pdf", false},   {"d/a.pdf", "/d/a.pdf", false},
      {"./a.pdf", "a.pdf", false},       {"/d/../a.pdf", "/a.pdf", false},
  };
  for (const Pair& p : pairs) EXPECT_EQ(same_path(p.a, p.b), p.same) << p.a << " vs " << p.b;
}

TEST(QueueOpenRequests, AdmitsExistingPdfFilesOnce) {
  TempDir dir;
  auto core = new_app_core("/nowhere/libpdfium.so", dir.path);
  const fs::path& d = dir.path;
  // A.PDF and a.pdf must be two files, so this test needs a file system that tells letter case
  // apart.
  std::ofstream(d / "A.PDF") << "x";
  std::ofstream(d / "a.pdf") << "x";
  std::ofstream(d / "notes.pdf.txt") << "x";
  std::ofstream(d / ".pdf") << "x";
  // A folder and a broken link both carry the right extension, so only the check on disk can turn
  // them away.
  fs::create_directory(d / "x.pdf");
  fs::create_symlink(d / "missing.pdf", d / "broken.pdf");
  fs::create_symlink(d / "a.pdf", d / "link.pdf");

  // The list ends with second spellings of both files, which are dropped, and a link to a.pdf,
  // which stays because paths are compared by text and not by target.
  queue_open_requests(*core, {d / "A.PDF", d / "notes.pdf.txt", d / ".pdf", d / "x.pdf",
                              d / "broken.pdf", d / "none.pdf", d / "a.pdf",
                              fs::path(d.native() + "//a.pdf"), d / "." / "A.PDF", d / "link.pdf"});
  EXPECT_EQ(take_open_requests(*core),
            (std::vector<std::string>{(d / "A.PDF").native(), (d / "a.pdf").native(), (d / "link.pdf").native()}));
  EXPECT_TRUE(take_open_requests(*core).empty());
}

TEST(QueueOpenRequests, ConcurrentQueueingAndTakingLosesAndRepeatsNothing) {
  TempDir dir;
  auto core = new_app_core("/nowhere/libpdfium.so", dir.path);
  constexpr int kFiles = 200;
  for (int i = 0; i < kFiles; ++i) std::ofstream(dir.path / (std::to_string(i) + ".pdf")) << "x";

  // Guards taken, which the three taker threads append to.
  std::mutex taken_lock;
  std::vector<std::string> taken;
  std::atomic<bool> done{false};
  std::vector<std::thread> takers;
  for (int t = 0; t < 3; ++t) {
    takers.emplace_back([&] {
      while (!done) {
        auto some = take_open_requests(*core);
        std::lock_guard<std::mutex> hold(taken_lock);
        taken.insert(taken.end(), some.begin(), some.end());
      }
    });
  }
  std::vector<std::thread> launches;
  for (int t = 0; t < 4; ++t) {
    launches.emplace_back([&, t] {
      // Each thread steps by 4 from its own number: thread 1 queues 1, 5, 9 and so on to 197. The
      // four shares cover 0 to 199 without overlap.
      for (int i = t; i < kFiles; i += 4) queue_open_requests(*core, {dir.path / (std::to_string(i) + ".pdf")});
    });
  }
  // The order matters: once the launches have ended nothing more is queued, and once the takers
  // have ended the final take can collect what they left without a race.
  for (auto& l : launches) l.join();
  done = true;
  for (auto& t : takers) t.join();
  auto rest = take_open_requests(*core);
  taken.insert(taken.end(), rest.begin(), rest.end());
  // The count alone could hide one lost path behind one repeated; 200 distinct texts as well rule
  // that out.
  EXPECT_EQ(taken.size(), static_cast<size_t>(kFiles));
  EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()).size(), static_cast<size_t>(kFiles));
}

}  // namespace
}  // namespace app_core
