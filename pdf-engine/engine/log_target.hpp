#pragma once
// Loggers by target (the module path of the code that logs). Every target writes into the one
// process-wide log once it is installed; before that, and when the log could not be opened,
// events go nowhere.

#include <spdlog/spdlog.h>

#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

namespace pdf_engine {

// The PDF library binding's own target: passes only warnings and up by default.
inline constexpr std::string_view pdfium_log_target = "pdf_engine::pdfium";

// Which levels pass for which target. A target also covers every target below it
// ("a::b" covers "a::b::c").
struct LogFilter {
  spdlog::level::level_enum everything = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum> targets;

  spdlog::level::level_enum level_for(std::string_view target) const;
  // The most detailed level any target can pass.
  spdlog::level::level_enum most_detailed() const;
};

// Info and up everywhere, the binding's own messages only from warnings up.
LogFilter default_log_filter();

// Reads the logging facility's filter syntax ("level" or "target=level", comma-separated);
// nothing when the text holds no usable entry.
std::optional<LogFilter> parse_log_filter(std::string_view text);

// Installs the sink as the destination of every target, once per process. False (and nothing
// changed) when a destination is installed already.
bool install_log_destination(std::shared_ptr<spdlog::sinks::sink> sink, LogFilter filter);

// The logger of a target; cheap to call repeatedly.
std::shared_ptr<spdlog::logger> log_target(std::string_view target);

}  // namespace pdf_engine
