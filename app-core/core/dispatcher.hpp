#pragma once
// The one operation behind the api command: selects the command by its exact name, reads its
// arguments, and answers inline or through the engine thread. Blocking; call it on a worker.

#include <string_view>

#include "core/app_core.hpp"
#include "records/json_value.hpp"
#include "records/reply.hpp"

namespace app_core {

// Never throws; every failure is the Error reply with one sentence.
Reply dispatch_command(AppCore& core, std::string_view cmd, JsonValue args);

}  // namespace app_core
