/*
 * Shows the message as plain text, not markup, and blocks in run() until the user answers.
 */
#include "platform/ErrorDialog.h"

#include <gtkmm/messagedialog.h>

void ShowStartupError(const std::string& title, const std::string& message) {
  Gtk::MessageDialog dialog(message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
  dialog.set_title(title);
  dialog.set_position(Gtk::WIN_POS_CENTER);
  dialog.run();
}
