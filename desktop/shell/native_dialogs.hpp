#pragma once
// The system's own dialogs the page asks for: choosing files or a folder to open or save, and
// a message with its buttons. Each answers its call once, when the user closes it.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "records/json_parse.hpp"
#include "shell/web_shell.hpp"

namespace desktop {

// "dialog|open" or "dialog|save": the chosen path (a list with "multiple"), or null when
// cancelled. `args` holds the options, or an "options" member that does.
void show_file_chooser(GtkWindow* parent, const app_core::JsonValue& args, bool save,
                       std::shared_ptr<InvokeResponder> responder);

// "dialog|message": true for OK or Yes, false otherwise; titled `default_title` unless the
// call names one.
void show_message_box(GtkWindow* parent, const app_core::JsonValue& args, const std::string& default_title,
                      std::shared_ptr<InvokeResponder> responder);

}  // namespace desktop
