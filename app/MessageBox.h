#pragma once
// The application's plain message box: the text, no icon, one OK button, the
// application title as caption, centred on the screen. It is modal: while it
// shows, the window takes no other input and the message filter acts on
// nothing (a grab is held).
#include <functional>
#include <string>

namespace Gtk {
class Window;
}

// Shows the box and returns at once; `closed` runs once the user has closed
// it. `owner` keeps the box above the window it speaks for (may be null).
void ShowMessageBox(const std::string& text, Gtk::Window* owner = nullptr, std::function<void()> closed = {});
