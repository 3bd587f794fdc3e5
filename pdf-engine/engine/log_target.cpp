/*
 * Keeps one process-wide registry of spdlog loggers by target and sets the level of each from a
 * LogFilter. A logger may be asked for before the destination is installed: it then has no sink
 * and is off, and install_log_destination later adds the sink and level to that same object, so
 * pointers handed out earlier start to log without a new lookup. Both paths hold the registry's
 * lock.
 */
#include "engine/log_target.hpp"

#include <mutex>
#include <optional>

namespace pdf_engine {

namespace {

// Matches whole path segments only: "a::b" covers "a::b::c" but not "a::bc", where the two
// characters after the prefix are not "::". At least one character must follow the separator, so
// "a::b::" is not covered either.
bool target_covers(std::string_view filter_target, std::string_view target) {
  if (target == filter_target) return true;
  return target.size() > filter_target.size() + 2 && target.substr(0, filter_target.size()) == filter_target &&
         target.substr(filter_target.size(), 2) == "::";
}

std::optional<spdlog::level::level_enum> parse_level(std::string_view name) {
  struct Named {
    std::string_view name;
    spdlog::level::level_enum level;
  };
  static constexpr Named names[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug},
      {"info", spdlog::level::info},   {"warning", spdlog::level::warn},
      {"warn", spdlog::level::warn},   {"error", spdlog::level::err},
      {"err", spdlog::level::err},     {"critical", spdlog::level::critical},
      {"off", spdlog::level::off},
  };
  for (const Named& n : names) {
    if (n.name == name) return n.level;
  }
  return std::nullopt;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

struct Registry {
  std::mutex lock;
  std::shared_ptr<spdlog::sinks::sink> sink;
  LogFilter filter;
  // The transparent std::less<> lets log_target look up a string_view without first building a
  // std::string.
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
  static Registry* r = new Registry();  // never destroyed: threads may log during exit
  return *r;
}

}  // namespace

// The longest covering name wins, whatever the map's order: with "a" at warn and "a::b" at debug,
// "a::b::c" gets debug. A target that no name covers gets the general level.
spdlog::level::level_enum LogFilter::level_for(std::string_view target) const {
  spdlog::level::level_enum level = everything;
  size_t best = 0;
  bool found = false;
  for (const auto& [name, named_level] : targets) {
    if (target_covers(name, target) && (!found || name.size() >= best)) {
      level = named_level;
      best = name.size();
      found = true;
    }
  }
  return level;
}

// spdlog's levels rise from trace to off, so the smallest one passes the most: info in general
// with warn for one target gives info.
spdlog::level::level_enum LogFilter::most_detailed() const {
  spdlog::level::level_enum level = everything;
  for (const auto& entry : targets) level = std::min(level, entry.second);
  return level;
}

LogFilter default_log_filter() {
  LogFilter filter;
  filter.targets[std::string(pdfium_log_target)] = spdlog::level::warn;
  return filter;
}

std::optional<LogFilter> parse_log_filter(std::string_view text) {
  LogFilter filter;
  // Text that holds only target entries leaves the other targets at info.
  filter.everything = spdlog::level::info;
  bool usable = false;
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view entry = trim(text.substr(0, comma));
    // Without a comma the entry above took the whole text, and the empty view set here ends the
    // loop.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (entry.empty()) continue;
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      if (auto level = parse_level(entry)) {
        filter.everything = *level;
        usable = true;
      }
      continue;
    }
    std::string_view target = trim(entry.substr(0, equals));
    auto level = parse_level(trim(entry.substr(equals + 1)));
    // An unusable entry is skipped without spoiling the rest: "debug,x=loud" still sets the
    // general level to debug and adds nothing for x.
    if (target.empty() || !level) continue;
    filter.targets[std::string(target)] = *level;
    usable = true;
  }
  if (!usable) return std::nullopt;
  return filter;
}

bool install_log_destination(std::shared_ptr<spdlog::sinks::sink> sink, LogFilter filter) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  if (r.sink) return false;
  r.sink = std::move(sink);
  r.filter = std::move(filter);
  for (auto& [name, logger] : r.loggers) {
    logger->sinks().push_back(r.sink);
    logger->set_level(r.filter.level_for(name));
  }
  return true;
}

std::shared_ptr<spdlog::logger> log_target(std::string_view target) {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto found = r.loggers.find(target);
  if (found != r.loggers.end()) return found->second;
  auto logger = std::make_shared<spdlog::logger>(std::string(target));
  if (r.sink) {
    logger->sinks().push_back(r.sink);
    logger->set_level(r.filter.level_for(target));
  } else {
    logger->set_level(spdlog::level::off);
  }
  r.loggers.emplace(std::string(target), logger);
  return logger;
}

}  // namespace pdf_engine
