/*
 * Shows the GTK file chooser and message box without blocking: each function returns once its
 * dialog is on screen, and the answer follows from the "response" handler. Between the two, a
 * small heap record attached to the signal keeps the responder alive; GTK calls its delete
 * function when the connection goes away. Options are read with fallbacks, so a missing member or
 * one of the wrong type does not stop the dialog. Like other GTK code, this belongs on the thread
 * that runs the main loop.
 */
#include "shell/native_dialogs.hpp"

#include <filesystem>

#include "records/json_write.hpp"
#include "shell/json_members.hpp"

namespace desktop {

namespace {

// Builds one filter from its name and list of extensions; entries that are not text are skipped.
// The new filter carries a floating reference, which the chooser takes over when the filter is
// added, so the caller does not release it.
GtkFileFilter* file_filter(const app_core::JsonValue& filter) {
  GtkFileFilter* result = gtk_file_filter_new();
  gtk_file_filter_set_name(result, text_member(filter, "name").c_str());
  if (const auto* extensions = filter.find("extensions"); extensions && extensions->is_array()) {
    for (const auto& extension : extensions->as_array()) {
      if (!extension.is_string()) continue;
      // Extensions match without regard to case: "*.[pP][dD][fF]".
      std::string pattern = "*.";
      for (char c : extension.as_string()) {
        if (g_ascii_isalpha(c)) {
          pattern += '[';
          pattern += g_ascii_tolower(c);
          pattern += g_ascii_toupper(c);
          pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
          // Glob signs go into brackets to be matched literally: "a?" becomes "*.[aA][?]".
          pattern += '[';
          pattern += c;
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(result, pattern.c_str());
    }
  }
  return result;
}

}  // namespace

void show_file_chooser(GtkWindow* parent, const app_core::JsonValue& args, bool save,
                       std::shared_ptr<InvokeResponder> responder) {
  const auto* options_member = args.find("options");
  const app_core::JsonValue options = options_member && options_member->is_object() ? *options_member : args;
  // Saving names exactly one file, so both flags are ignored then.
  const bool directory = !save && flag_member(options, "directory");
  const bool multiple = !save && flag_member(options, "multiple");
  const std::string title = text_member(options, "title", save ? "Save" : "Open");
  // The two null labels leave the button texts to GTK.
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE
           : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
      nullptr, nullptr);
  GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(files, multiple);
  // GTK itself asks before an existing file is chosen for replacement.
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
  if (const auto* filters = options.find("filters"); filters && filters->is_array() && !directory) {
    for (const auto& filter : filters->as_array()) {
      if (filter.is_object()) gtk_file_chooser_add_filter(files, file_filter(filter));
    }
  }
  const std::string default_path = text_member(options, "defaultPath");
  if (!default_path.empty()) {
    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code error;
    const std::filesystem::path given(default_path);
    // An existing folder is opened as it is. Otherwise the path is split: "/home/a/x.pdf" opens
    // "/home/a" if that exists and, when saving, suggests "x.pdf". A bare "x.pdf" has no parent,
    // so it only gives the name.
    if (std::filesystem::is_directory(given, error)) {
      gtk_file_chooser_set_current_folder(files, given.c_str());
    } else {
      if (given.has_parent_path() && std::filesystem::is_directory(given.parent_path(), error)) {
        gtk_file_chooser_set_current_folder(files, given.parent_path().c_str());
      }
      if (save && given.has_filename()) gtk_file_chooser_set_current_name(files, given.filename().c_str());
    }
  }
  struct Pending {
    std::shared_ptr<InvokeResponder> responder;
    bool multiple;
  };
  // Owned by the signal connection from here on; the delete function passed below frees it, not
  // the handler.
  auto* pending = new Pending{responder, multiple};
  g_signal_connect_data(
      chooser, "response",
      G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // Keeps its initial value, written as null, unless the user accepts.
        app_core::JsonValue result;
        if (response == GTK_RESPONSE_ACCEPT) {
          // The list and its strings belong to the caller; they are copied into paths and then
          // freed together.
          GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
          app_core::JsonValue::Array paths;
          for (GSList* item = chosen; item; item = item->next) {
            paths.emplace_back(static_cast<const char*>(item->data));
          }
          g_slist_free_full(chosen, g_free);
          // With "multiple" even a single choice is sent as a list; otherwise the bare path is
          // sent.
          if (p->multiple) result = app_core::JsonValue(std::move(paths));
          else if (!paths.empty()) result = paths.front();
        }
        // Answer before releasing the dialog, because the connection and its record go with it.
        p->responder->answer(ShellAnswer::json(app_core::write_json(result)));
        g_object_unref(dialog);
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, GConnectFlags(0));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_message_box(GtkWindow* parent, const app_core::JsonValue& args, const std::string& default_title,
                      std::shared_ptr<InvokeResponder> responder) {
  const std::string kind = text_member(args, "kind", "info");
  const std::string buttons = text_member(args, "buttons", "Ok");
  // Unknown kinds fall back to the information style, and unknown button sets to a single OK.
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  GtkButtonsType button_set = buttons == "OkCancel" ? GTK_BUTTONS_OK_CANCEL
                              : buttons == "YesNo"  ? GTK_BUTTONS_YES_NO
                                                    : GTK_BUTTONS_OK;
  // The message is passed as an argument to "%s", so percent signs in it are shown and not read as
  // formats.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, button_set, "%s",
                                             text_member(args, "message").c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), text_member(args, "title", default_title).c_str());
  // A heap copy of the shared pointer holds the responder until the connection ends.
  auto* pending = new std::shared_ptr<InvokeResponder>(responder);
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto& r = *static_cast<std::shared_ptr<InvokeResponder>*>(data);
        // Cancel, No and closing the window give other response codes, so all three answer false.
        const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
        r->answer(ShellAnswer::json(yes ? "true" : "false"));
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      pending, [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<InvokeResponder>*>(data); },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

}  // namespace desktop
