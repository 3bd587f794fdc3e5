#pragma once
// The commands answered without the engine thread. None reads its arguments.

#include <optional>
#include <string>
#include <vector>

#include "core/app_core.hpp"
#include "records/json_value.hpp"

namespace app_core {

// {"dataDir", "name", "site", "supportEmail", "version"}.
JsonValue app_info(const AppCore& core);

// Why quitting now would lose work, or nothing.
std::optional<std::string> busy(const AppCore& core);

// The font families offered for new text.
std::vector<JsonValue> fonts();

}  // namespace app_core
