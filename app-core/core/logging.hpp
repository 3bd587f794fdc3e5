#pragma once
// The program's one log: "app.log" in the data folder's "logs" folder, rotated once at start
// when it has grown past 4 MiB, one line per event:
//   2026-01-02T03:04:05.123456Z  INFO app_core: message

#include <spdlog/formatter.h>

#include <filesystem>
#include <string_view>

namespace app_core {

inline constexpr std::uintmax_t log_rotation_limit = 4'194'304;

// Sets up the log for the whole process. Never fails: without a usable file the program runs
// without a log. The filter comes from SPDLOG_LEVEL when it holds a usable filter.
void init_logging(const std::filesystem::path& data_dir);

// Renames app.log to app.old.log (replacing it) when app.log is larger than the limit.
void rotate_log_if_large(const std::filesystem::path& log_folder);

// Writes the event as one line of the log's format.
class LogLineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

}  // namespace app_core
