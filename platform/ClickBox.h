#pragma once
// A picture or label that acts on a click: a left press and its release
// over the same control (a press dragged away and released elsewhere is no
// click). It has a window of its own, so its hand cursor shows over it alone.
#include <gtkmm/eventbox.h>

#include <functional>

class TClickBox : public Gtk::EventBox {
 public:
  TClickBox();
  std::function<void()> OnClick;

 protected:
  void on_realize() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;

 private:
  bool pressed_ = false;
};
