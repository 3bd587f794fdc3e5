/*
 * Gathers PDF paths from command lines and holds them until they are taken. Arguments are first
 * picked out and, for a second launch, made absolute; queue_open_requests then filters them into
 * the queue in AppCore, which take_open_requests empties. Both hold the queue's lock for their
 * whole run, so a queued path goes to a single taker.
 */
#include "core/open_requests.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "engine/document_summary.hpp"
#include "engine/engine_error.hpp"

namespace app_core {

namespace {

// rooted is kept apart because a leading slash leaves no name behind; without it "/d/a.pdf" would
// equal "d/a.pdf".
struct PathComponents {
  bool rooted = false;
  std::vector<std::string> names;
  bool operator==(const PathComponents&) const = default;
};

// Works on the text alone, without asking the disk: "/d//a.pdf/" becomes rooted with "d" and
// "a.pdf". A ".." is kept as a name, since behind a link it may not lead back to the folder
// written before it.
PathComponents components_of(const std::filesystem::path& path) {
  const std::string& text = path.native();
  PathComponents parts;
  parts.rooted = !text.empty() && text.front() == '/';
  size_t start = 0;
  // start may equal the size after a trailing slash; that round finds an empty name, which is
  // dropped.
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string::npos) slash = text.size();
    std::string name = text.substr(start, slash - start);
    // A leading "." of a relative path stays; any other "." is skipped.
    bool leading = parts.names.empty() && !parts.rooted && start == 0;
    if (!name.empty() && (name != "." || leading)) parts.names.push_back(std::move(name));
    start = slash + 1;
  }
  return parts;
}

// stat follows links, so a link to a file passes and a broken one fails.
bool names_existing_file(const std::filesystem::path& path) {
  struct stat facts;
  return stat(path.c_str(), &facts) == 0 && !S_ISDIR(facts.st_mode);
}

}  // namespace

std::vector<std::filesystem::path> file_arguments(const std::vector<std::string>& command_line) {
  std::vector<std::filesystem::path> paths;
  for (size_t i = 1; i < command_line.size(); ++i) {
    if (!command_line[i].starts_with('-')) paths.emplace_back(command_line[i]);
  }
  return paths;
}

std::vector<std::filesystem::path> second_launch_paths(const std::vector<std::string>& command_line,
                                                       const std::filesystem::path& working_folder) {
  std::vector<std::filesystem::path> paths = file_arguments(command_line);
  for (auto& path : paths) {
    // An empty path also counts as relative, but joining it would turn it into the working folder
    // itself.
    if (path.is_relative() && !path.empty()) path = working_folder / path;
  }
  return paths;
}

bool has_pdf_extension(const std::filesystem::path& path) {
  std::string name = pdf_engine::last_path_component(path).native();
  size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".pdf", has no extension.
  if (dot == std::string::npos || dot == 0) return false;
  std::string extension = name.substr(dot + 1);
  if (extension.size() != 3) return false;
  // Only A to Z are changed, so the locale has no say: 'P' is 80 and becomes 112, 'p'.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return extension == "pdf";
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components_of(a) == components_of(b);
}

void queue_open_requests(AppCore& core, std::vector<std::filesystem::path> paths) {
  std::lock_guard<std::mutex> hold(core.open_requests.lock);
  auto& queue = core.open_requests.paths;
  for (auto& path : paths) {
    if (!has_pdf_extension(path) || !names_existing_file(path)) continue;
    // The search covers paths added earlier in this same call, so repeats within one command line
    // are caught too.
    bool queued = std::any_of(queue.begin(), queue.end(),
                              [&](const std::filesystem::path& q) { return same_path(q, path); });
    if (!queued) queue.push_back(std::move(path));
  }
}

std::vector<std::string> take_open_requests(AppCore& core) {
  std::lock_guard<std::mutex> hold(core.open_requests.lock);
  std::vector<std::string> texts;
  texts.reserve(core.open_requests.paths.size());
  for (const auto& path : core.open_requests.paths) texts.push_back(pdf_engine::path_display_text(path));
  core.open_requests.paths.clear();
  return texts;
}

}  // namespace app_core
