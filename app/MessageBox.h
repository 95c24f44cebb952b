#pragma once
// The application's plain message box: the text, no icon, one OK button, the
// application title as caption, centred on the screen. It is modal and
// returns once the user has closed it.
#include <string>

namespace Gtk {
class Window;
}

// `owner` keeps the box above the window it speaks for (may be null).
void ShowMessageBox(const std::string& text, Gtk::Window* owner = nullptr);
