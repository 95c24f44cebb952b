#pragma once
// The main window.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

class TMainForm : public Gtk::Window {
 public:
  TMainForm();

  Gtk::Box pnl_bottom{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label lbl_softversion;

 private:
  void FormCreate();
  Gtk::Box root_{Gtk::ORIENTATION_VERTICAL};
};

extern TMainForm* MainForm;
