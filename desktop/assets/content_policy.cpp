#include "assets/content_policy.hpp"

#include <array>

namespace desktop {

namespace {
// 'self' covers the app scheme in the window and the development server's own origin in a
// browser, so the page can talk to its back end and to nothing else.
constexpr std::array kDirectives = {
    PolicyDirective{"default-src", "'self' app://localhost"},
    PolicyDirective{"img-src", "'self' blob: data:"},
    PolicyDirective{"style-src", "'self' 'unsafe-inline'"},
    PolicyDirective{"font-src", "'self' data:"},
    PolicyDirective{"connect-src", "'self' app://localhost"},
};
}  // namespace

std::span<const PolicyDirective> configured_content_policy() { return kDirectives; }

std::string page_content_policy(std::span<const std::string_view> all_page_hashes,
                                std::span<const std::string_view> page_hashes) {
  std::string policy;
  for (const auto& directive : kDirectives) {
    policy.append(directive.name).append(" ").append(directive.sources).append("; ");
  }
  policy.append("script-src 'self'");
  for (auto hash : all_page_hashes) policy.append(" ").append(hash);
  for (auto hash : page_hashes) policy.append(" ").append(hash);
  return policy;
}

}  // namespace desktop
