// Writes the program's icon (the game pad that the window shows) as a PNG of
// the given size, so the installed icon and the window's are one drawing.
//   orvix_app_icon <size> <output.png>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/StatusIcons.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[1]) <= 0) {
    std::fprintf(stderr, "usage: %s <size> <output.png>\n", argv[0]);
    return 2;
  }
  // The pixbuf wrappers need gtkmm's type tables; no display is opened.
  Gtk::Main::init_gtkmm_internals();
  try {
    DrawAppIcon(std::atoi(argv[1]))->save(argv[2], "png");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
    return 1;
  } catch (const Glib::Error& e) {
    std::fprintf(stderr, "%s: %s\n", argv[2], e.what().c_str());
    return 1;
  }
  return 0;
}
