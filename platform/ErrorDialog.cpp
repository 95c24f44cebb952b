#include "platform/ErrorDialog.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>

namespace {

// Ends `loop` when answered; without one it owns itself and goes then.
class TErrorBox : public Gtk::MessageDialog {
 public:
  TErrorBox(const std::string& title, const std::string& message, Glib::RefPtr<Glib::MainLoop> loop)
      : Gtk::MessageDialog(message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true), loop_(std::move(loop)) {
    set_title(title);
    set_position(Gtk::WIN_POS_CENTER);
  }

 protected:
  void on_response(int) override {
    if (answered_) return;
    answered_ = true;
    hide();
    if (loop_)
      loop_->quit();
    else
      Glib::signal_idle().connect_once([this] { delete this; });
  }
  // The close button answers it as Escape does; GTK would destroy it
  // otherwise.
  bool on_delete_event(GdkEventAny*) override { return true; }

 private:
  Glib::RefPtr<Glib::MainLoop> loop_;
  bool answered_ = false;
};

}  // namespace

void ShowStartupError(const std::string& title, const std::string& message) {
  // Never a loop inside another one.
  if (g_main_depth() > 0) {
    (new TErrorBox(title, message, {}))->show();
    return;
  }
  Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
  TErrorBox box(title, message, loop);
  box.show();
  loop->run();
}
