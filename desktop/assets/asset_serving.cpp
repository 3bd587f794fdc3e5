/*
 * Turns a request into a reply from an asset table. A raw target is cut and decoded to a path by
 * request_path_of, which callers run themselves because serve_asset does not decode. The path is
 * then tried as a chain of names, and the entry that answers is decompressed and given a media
 * type. HTML replies also get a content policy. Nothing is kept between calls.
 */
#include "assets/asset_serving.hpp"

#include <spdlog/spdlog.h>

#include <array>
#include <utility>

#include "assets/content_policy.hpp"

namespace desktop {

namespace {
// Extensions stand in lower case with their dot, because media_type_for lowers the letters of the
// requested name but not these.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kMediaTypes = {{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain"},
    {".wasm", "application/wasm"},
}};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string_view media_type_for(std::string_view name) {
  const auto slash = name.rfind('/');
  const auto dot = name.rfind('.');
  // A dot before the last slash belongs to a folder, so "/dir.v2/file" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view extension = name.substr(dot);
  for (const auto& [ext, type] : kMediaTypes) {
    if (ext.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ext.size() && same; ++i) {
      char c = extension[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == ext[i];
    }
    if (same) return type;
  }
  return "application/octet-stream";
}

// The cut comes before decoding, so an escaped "%3F" becomes a "?" inside the path instead of
// starting a query. Malformed escapes are copied as they stand.
std::string request_path_of(std::string_view target) {
  const auto end = target.find_first_of("?#");
  if (end != std::string_view::npos) target = target.substr(0, end);
  std::string path;
  path.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size()) {
      const int hi = hex_value(target[i + 1]);
      const int lo = hex_value(target[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%20" this gives 2 * 16 + 0 = 32, a space. Two steps here and one in the loop pass
        // the whole escape.
        path.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    path.push_back(target[i]);
  }
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  return path;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view path,
                                std::vector<std::string>* misses) {
  // "/docs" and "/docs/" must both lead to "/docs/index.html". A lone "/" is kept here and emptied
  // below, which gives "/index.html" and not "//index.html".
  std::string trimmed(path);
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string candidates[] = {std::string(path), std::string(path) + ".html",
                                    (trimmed == "/" ? std::string() : trimmed) + "/index.html",
                                    "/index.html"};
  for (const auto& candidate : candidates) {
    if (const AssetEntry* entry = table.find(candidate)) return entry;
    spdlog::debug("Asset {} not found", candidate);
    if (misses) misses->push_back(candidate);
  }
  return nullptr;
}

ServedAsset serve_asset(const AssetTable& table, std::string_view path) {
  ServedAsset served;
  const AssetEntry* entry = resolve_asset(table, path);
  // The chain ends at "/index.html", so this happens only when the table lacks that page.
  if (!entry) {
    served.status = 404;
    served.media_type = "text/plain";
    served.body = "Not found";
    return served;
  }
  auto bytes = decompress_asset(*entry);
  if (!bytes) {
    served.status = 500;
    served.media_type = "text/plain";
    served.body = "The embedded file is damaged.";
    return served;
  }
  served.name = std::string(entry->name);
  served.media_type = std::string(media_type_for(entry->name));
  served.body = std::move(*bytes);
  if (served.media_type == "text/html") {
    served.content_policy = page_content_policy(table.all_page_script_hashes(), entry->script_hashes);
  }
  return served;
}

}  // namespace desktop
