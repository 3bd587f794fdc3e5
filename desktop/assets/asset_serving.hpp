#pragma once
// Answering a request for an interface file out of an asset table. The window's scheme and
// the development server both serve through this, so both send the same bytes and headers.

#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"

namespace desktop {

struct ServedAsset {
  int status = 200;             // 200, or 404 when not even the page exists, 500 for damaged data
  std::string name;             // the table entry that answered
  std::string media_type;
  std::string body;
  std::string content_policy;   // the page's policy; empty for files that are not pages
};

// "text/html" for ".html", "text/javascript" for ".js", and so on by the name's extension.
std::string_view media_type_for(std::string_view name);

// The request path without query and fragment, with %XX escapes decoded.
std::string request_path_of(std::string_view target);

// The lookup chain: the path unchanged, then with ".html", then with "/index.html", then
// "/index.html" itself. Each miss is added to misses when given.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view path,
                                std::vector<std::string>* misses = nullptr);

// Everything needed to answer a GET of the path.
ServedAsset serve_asset(const AssetTable& table, std::string_view path);

}  // namespace desktop
