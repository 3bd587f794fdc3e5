/*
 * Checks a work folder with lstat, which sees a link as a link, and changes its mode only after
 * type and owner have passed.
 */
#include "pictures/private_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pdf_engine {

EngineResult<void> claim_private_folder(const std::filesystem::path& folder) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return engine_failure(create_error(folder, errno));
  if (!S_ISDIR(status.st_mode)) return engine_failure(create_error(folder, ENOTDIR));
  if (status.st_uid != ::geteuid()) return engine_failure(create_error(folder, EPERM));
  // A mode such as 0755 or 01700 is reset; 0700 needs no call.
  if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return engine_failure(create_error(folder, errno));
  }
  return {};
}

}  // namespace pdf_engine
