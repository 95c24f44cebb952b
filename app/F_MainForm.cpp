#include "app/F_MainForm.h"

#include <glib.h>

#include "config/U_Config.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm() { FormCreate(); }

void TMainForm::FormCreate() {
  // 1. Caption, and the application title from it.
  set_title(Config->SoftName);
  g_set_application_name(get_title().c_str());
  // 2. The version label.
  lbl_softversion.set_text("主程序版本：" + Config->Version);

  set_default_size(960, 680);
  set_position(Gtk::WIN_POS_CENTER);
  pnl_bottom.set_size_request(-1, 20);
  pnl_bottom.pack_start(lbl_softversion, Gtk::PACK_SHRINK, 6);
  root_.pack_end(pnl_bottom, Gtk::PACK_SHRINK);
  add(root_);
}
