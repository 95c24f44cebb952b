#pragma once
// GTK on a private X display, for the benchmarks that show windows.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/Display.h"

class GtkDisplay {
 public:
  GtkDisplay() {
    // Settings from memory: the desktop's settings service would autolaunch
    // a session bus on the private display.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    ok_ = gtk_init_check(nullptr, nullptr);
    if (ok_)
      Gtk::Main::init_gtkmm_internals();
    else
      std::fprintf(stderr, "cannot open display %s\n", xvfb_.display().c_str());
  }
  bool ok() const { return ok_; }

 private:
  ScopedXvfb xvfb_;
  bool ok_ = false;
};
