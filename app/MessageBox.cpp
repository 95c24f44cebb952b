/*
 * Builds a GTK dialog on the stack and runs a nested main loop, so other events are still handled
 * while the caller waits.
 */
#include "app/MessageBox.h"

#include <gtkmm/messagedialog.h>

#include "app/ApplicationTitle.h"
#include "config/Translation.h"

void ShowMessageBox(const std::string& text, Gtk::Window* owner) {
  Gtk::MessageDialog box(text, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true);
  box.add_button(Tr("确定"), Gtk::RESPONSE_OK);
  box.set_default_response(Gtk::RESPONSE_OK);
  box.set_title(ApplicationTitle());
  if (owner) box.set_transient_for(*owner);
  box.set_position(Gtk::WIN_POS_CENTER);
  box.run();
}
