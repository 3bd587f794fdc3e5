/*
 * Decides what may be handed to the desktop's opener and reads dropped file lists. The refuse
 * functions share one form: nothing means permitted, a text is the refusal to show. They only
 * check and open nothing themselves, so a caller has to ask before it acts.
 */
#include "shell/opener_rules.hpp"

#include <glib.h>

#include <system_error>

#include "config/app_context.hpp"

namespace desktop {

namespace fs = std::filesystem;

std::optional<std::string> refuse_url(const std::vector<std::string>& url_scope, std::string_view url) {
  // Control characters and blanks never belong in an address handed to another program.
  for (unsigned char c : url) {
    // Read as unsigned, so UTF-8 bytes above 0x7f pass this check instead of turning negative.
    if (c <= 0x20 || c == 0x7f) return "Not allowed to open the address " + std::string(url);
  }
  for (const auto& pattern : url_scope) {
    if (glob_matches(pattern, url)) return std::nullopt;
  }
  return "Not allowed to open the address " + std::string(url);
}

std::optional<std::string> refuse_folder(const fs::path& path) {
  std::error_code error;
  // Links are followed, so a link to a folder is accepted; a failed lookup counts as no folder.
  if (path.empty() || !path.is_absolute() || !fs::is_directory(path, error)) {
    return "Only an existing folder can be opened: " + path.string();
  }
  return std::nullopt;
}

std::optional<std::string> refuse_reveal(const fs::path& path) {
  std::error_code error;
  if (path.empty() || !path.is_absolute() || !fs::exists(path, error)) {
    return "There is nothing to show at " + path.string();
  }
  return std::nullopt;
}

std::vector<std::string> paths_from_uri_list(std::string_view uri_list) {
  std::vector<std::string> paths;
  std::size_t start = 0;
  while (start < uri_list.size()) {
    std::size_t end = uri_list.find('\n', start);
    // The last line may lack its line break.
    if (end == std::string_view::npos) end = uri_list.size();
    std::string line(uri_list.substr(start, end - start));
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    gchar* filename = g_filename_from_uri(line.c_str(), nullptr, nullptr);
    // Null for addresses that are not valid local file addresses, such as https.
    if (!filename) continue;
    paths.emplace_back(filename);
    g_free(filename);
  }
  return paths;
}

}  // namespace desktop
