#pragma once
// The content policy that every served page carries, and its completion for one page.

#include <span>
#include <string>
#include <string_view>

namespace desktop {

// The scheme and origin under which the window loads the interface and reaches the back end.
inline constexpr std::string_view kAppScheme = "app";
inline constexpr std::string_view kAppOrigin = "app://localhost";

// The configured directives, in their order. There is no script-src here: scripts fall
// under default-src until a page is served, when script-src is completed for that page.
struct PolicyDirective {
  std::string_view name;
  std::string_view sources;
};
std::span<const PolicyDirective> configured_content_policy();

// The policy header of one page: the configured directives, then script-src with 'self',
// the hashes that apply to every page and the page's own hashes.
std::string page_content_policy(std::span<const std::string_view> all_page_hashes,
                                std::span<const std::string_view> page_hashes);

}  // namespace desktop
