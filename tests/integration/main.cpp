// Every test process gets a private display; listing the tests needs none.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstring>
#include <memory>

#include "tests/support/Display.h"

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<ScopedXvfb> display;
  if (!listing) {
    // Settings from memory: the desktop's settings service would autolaunch a
    // session bus on the private display, whose end at the display's end
    // would stop this process with SIGTERM.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    display = std::make_unique<ScopedXvfb>();
    if (!gtk_init_check(nullptr, nullptr)) {
      fprintf(stderr, "cannot open display %s\n", display->display().c_str());
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
