/*
 * Sends the process's log events to one file through spdlog. init_logging makes the folder,
 * rotates, opens the file and gives a single sink to both the engine's log destination and
 * spdlog's default logger. The sink has LogLineFormatter build each line and writes it straight to
 * the descriptor. Rotation has to come before the open, since a descriptor opened earlier would
 * follow the renamed file.
 */
#include "core/logging.hpp"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "core/data_folder.hpp"
#include "engine/log_target.hpp"

namespace app_core {

namespace {

// Appends whole lines to an open file; every write lands at the end, whoever else writes.
class LogFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit LogFileSink(int fd) : fd_(fd) {}
  // The sink owns the descriptor, so the file closes when the last shared_ptr to the sink goes.
  ~LogFileSink() override { close(fd_); }

 protected:
  // base_sink holds its mutex around this call, so lines from several threads do not mix even when
  // one needs more than one write.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    const char* data = line.data();
    size_t left = line.size();
    // write may take only part of a line: after 60 of 100 bytes, the next round starts at offset
    // 60 with 40 left. An interrupted call is repeated; another error drops the rest of the line
    // and goes to stderr, as logging it would lead back here.
    while (left > 0) {
      ssize_t written = ::write(fd_, data, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        std::fprintf(stderr, "A log event could not be written: %s (os error %d)\n",
                     std::strerror(errno), errno);
        return;
      }
      data += written;
      left -= static_cast<size_t>(written);
    }
  }
  void flush_() override {}

 private:
  int fd_;
};

// Names are padded to five characters so that the columns line up; critical has no case of its own
// and reads ERROR.
const char* level_column(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return " INFO";
    case spdlog::level::warn: return " WARN";
    default: return "ERROR";
  }
}

}  // namespace

void LogLineFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  using namespace std::chrono;
  auto since_epoch = msg.time.time_since_epoch();
  auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  // Whole seconds are taken off first, so 5.123456 s leaves 123456, which the format pads to six
  // digits.
  auto micros = duration_cast<microseconds>(since_epoch - seconds).count();
  std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm utc{};
  gmtime_r(&whole, &utc);
  char stamp[64];  // wide enough for any tm_year, so the stamp is never cut
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<long long>(micros));
  auto append = [&dest](std::string_view text) { dest.append(text.data(), text.data() + text.size()); };
  append(stamp);
  append(" ");
  append(level_column(msg.level));
  append(" ");
  append(std::string_view(msg.logger_name.data(), msg.logger_name.size()));
  append(": ");
  append(std::string_view(msg.payload.data(), msg.payload.size()));
  append("\n");
}

std::unique_ptr<spdlog::formatter> LogLineFormatter::clone() const {
  return std::make_unique<LogLineFormatter>();
}

void rotate_log_if_large(const std::filesystem::path& log_folder) {
  std::filesystem::path current = log_folder / "app.log";
  struct stat facts;
  // lstat looks at the entry itself, so a link is measured by its own size and not its target's.
  if (lstat(current.c_str(), &facts) != 0) return;
  if (static_cast<std::uintmax_t>(facts.st_size) <= log_rotation_limit) return;
  // A failed rename keeps the big file, which is then appended to.
  std::rename(current.c_str(), (log_folder / "app.old.log").c_str());
}

void init_logging(const std::filesystem::path& data_dir) {
  std::filesystem::path log_folder = data_dir / "logs";
  make_private_folders(log_folder);
  rotate_log_if_large(log_folder);
  // O_NOFOLLOW makes the open fail when app.log is a symbolic link, and the program then runs
  // without a log.
  int fd = open((log_folder / "app.log").c_str(),
                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;

  auto sink = std::make_shared<LogFileSink>(fd);
  sink->set_formatter(std::make_unique<LogLineFormatter>());

  pdf_engine::LogFilter filter = pdf_engine::default_log_filter();
  if (const char* variable = std::getenv("SPDLOG_LEVEL")) {
    if (auto parsed = pdf_engine::parse_log_filter(variable)) filter = std::move(*parsed);
  }
  // Read now, because the filter is moved away in the next statement.
  spdlog::level::level_enum most_detailed = filter.most_detailed();
  if (!pdf_engine::install_log_destination(sink, std::move(filter))) return;

  // Code that logs through spdlog's own default logger lands in the same file.
  auto fallback = std::make_shared<spdlog::logger>("spdlog", sink);
  fallback->set_level(most_detailed);
  spdlog::set_default_logger(std::move(fallback));
}

}  // namespace app_core
