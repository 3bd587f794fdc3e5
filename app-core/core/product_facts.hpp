#pragma once
// Facts about the product, fixed at build time.

#include <string_view>

#ifndef FOLVANE_PRODUCT_SITE
#define FOLVANE_PRODUCT_SITE "https://folvane.app"
#endif

namespace app_core {

inline constexpr std::string_view product_name = "Folvane";
inline constexpr std::string_view product_version = "1.0.0";
// HTTPS, no trailing slash.
inline constexpr std::string_view PRODUCT_SITE = FOLVANE_PRODUCT_SITE;
inline constexpr std::string_view SUPPORT_ADDRESS = "support@folvane.app";

}  // namespace app_core
