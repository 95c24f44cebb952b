// Every test process gets a program folder and a private display of its own;
// listing the tests needs neither.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/Display.h"
#include "tests/support/ProgramFolderCopy.h"
#include "tests/support/TestLocale.h"

int main(int argc, char** argv) {
  FixTestLocale();
  if (auto status = RunFromOwnProgramFolder(argc, argv)) return *status;
  // Settings from memory: the desktop's settings service would autolaunch a
  // session bus on the private display, whose end at the display's end
  // would stop this process with SIGTERM.
  setenv("GSETTINGS_BACKEND", "memory", 0);
  auto display = DisplayForTests(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  if (display) {
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fprintf(stderr, "cannot open display %s\n", display->display().c_str());
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
