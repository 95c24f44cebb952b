#include "app/MessageBox.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

#include <memory>

#include "app/ApplicationTitle.h"
#include "config/Translation.h"
#include "platform/GuardedCallback.h"

namespace {

// A box that owns itself: it goes once it has been answered.
class TMessageBox : public Gtk::MessageDialog {
 public:
  TMessageBox(const std::string& text, std::function<void()> closed)
      : Gtk::MessageDialog(text, false, Gtk::MESSAGE_OTHER, Gtk::BUTTONS_NONE, true), closed_(std::move(closed)) {}

 protected:
  void on_response(int) override {
    if (answered_) return;
    answered_ = true;
    hide();
    // Deleted once GTK has finished with this signal.
    Glib::signal_idle().connect_once([this] { delete this; });
    if (closed_) Guarded(closed_);
  }
  // The close button answers the box as Escape does; GTK would destroy it
  // otherwise.
  bool on_delete_event(GdkEventAny*) override { return true; }

 private:
  std::function<void()> closed_;
  bool answered_ = false;
};

}  // namespace

void ShowMessageBox(const std::string& text, Gtk::Window* owner, std::function<void()> closed) {
  auto* box = new TMessageBox(text, std::move(closed));
  box->add_button(Tr("确定"), Gtk::RESPONSE_OK);
  box->set_default_response(Gtk::RESPONSE_OK);
  box->set_title(ApplicationTitle());
  if (owner) box->set_transient_for(*owner);
  box->set_position(Gtk::WIN_POS_CENTER);
  box->show();
}
