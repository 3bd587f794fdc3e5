#pragma once
// The api command: {cmd, args} in; the dispatcher's reply out as raw bytes (compact JSON
// text or PNG bytes) or a rejection carrying its sentence unchanged.

#include <functional>
#include <string_view>

#include "records/json_value.hpp"
#include "records/reply.hpp"
#include "shell/shell_answer.hpp"

namespace desktop {

using DispatchFunction = std::function<app_core::Reply(std::string_view cmd, app_core::JsonValue args)>;

// Reads "cmd" (text) and "args" (any JSON value) from the call's JSON body and awaits the
// dispatcher; blocking, so it runs on a worker. A call without the two keys is refused with
// the shell's own message and never reaches the dispatcher.
ShellAnswer api_command(std::string_view body, const DispatchFunction& dispatch);

// The answer for one dispatcher reply.
ShellAnswer answer_of_reply(const app_core::Reply& reply);

}  // namespace desktop
