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
    display = std::make_unique<ScopedXvfb>();
    if (!gtk_init_check(nullptr, nullptr)) {
      fprintf(stderr, "cannot open display %s\n", display->display().c_str());
      return 1;
    }
    Gtk::Main::init_gtkmm_internals();
  }
  return RUN_ALL_TESTS();
}
