#include "platform/ClickBox.h"

#include <gdkmm/cursor.h>

TClickBox::TClickBox() {
  set_visible_window(true);
  // Nothing of its own is painted: the bar shows through around the child.
  set_app_paintable(true);
}

void TClickBox::on_realize() {
  Gtk::EventBox::on_realize();
  get_window()->set_cursor(Gdk::Cursor::create(get_display(), "pointer"));
}

bool TClickBox::on_button_press_event(GdkEventButton* event) {
  if (event->button == 1 && event->type == GDK_BUTTON_PRESS) pressed_ = true;
  return true;
}

bool TClickBox::on_button_release_event(GdkEventButton* event) {
  // The release comes here wherever the pointer went after the press.
  const bool over = event->x >= 0 && event->y >= 0 && event->x < get_allocated_width() &&
                    event->y < get_allocated_height();
  const bool click = pressed_ && event->button == 1 && over;
  pressed_ = false;
  if (click && OnClick) OnClick();
  return true;
}
