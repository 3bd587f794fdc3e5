#pragma once
// The page's side of the shell bridge (bridge.js), put into every page before its scripts.

namespace desktop {
extern const char* const kShellBridgeScript;
}
