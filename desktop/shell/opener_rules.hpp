#pragma once
// What the opener may open: web and mail addresses in the configured scope, existing folders,
// and existing files to show in their folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

// Nothing when the address may be opened, else the sentence it is refused with.
std::optional<std::string> refuse_url(const std::vector<std::string>& url_scope, std::string_view url);
// open_path opens existing folders only.
std::optional<std::string> refuse_folder(const std::filesystem::path& path);
// reveal_item_in_dir shows an existing file or folder in its parent folder.
std::optional<std::string> refuse_reveal(const std::filesystem::path& path);

// The local paths of a text/uri-list (file: addresses only; comments and others skipped).
std::vector<std::string> paths_from_uri_list(std::string_view uri_list);

}  // namespace desktop
