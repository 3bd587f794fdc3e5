/*
 * Runs claim_private_folder on real paths in a temporary folder, first on one that must be
 * accepted and then on three that must be refused with a cause.
 */
#include "pictures/private_folder.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "pictures/test_pictures.hpp"

namespace pdf_engine {
namespace {

TEST(ClaimPrivateFolder, OwnFoldersBecomePrivateAndLinksAreRefused) {
  testing::TempFolder temp;
  const auto own = temp / "own";
  std::filesystem::create_directory(own);
  ::chmod(own.c_str(), 0755);
  ASSERT_TRUE(claim_private_folder(own));
  struct stat status {};
  ASSERT_EQ(::stat(own.c_str(), &status), 0);
  // The mask also covers the setuid, setgid and sticky bits, so exactly 0700 is required.
  EXPECT_EQ(status.st_mode & 07777, 0700u);

  // Points at the folder accepted just above, so being a link is the only ground for refusing it.
  const auto link = temp / "link";
  std::filesystem::create_directory_symlink(own, link);
  const auto file = temp / "file";
  testing::write_bytes(file, {'x'});
  for (const auto& path : {link, file, temp / "missing"}) {
    auto claimed = claim_private_folder(path);
    ASSERT_FALSE(claimed) << path;
    EXPECT_EQ(claimed.error().message, "Could not create " + path.string());
    EXPECT_NE(claimed.error().cause, nullptr);
  }
}

}  // namespace
}  // namespace pdf_engine
