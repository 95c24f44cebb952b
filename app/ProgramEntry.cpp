#include "app/ProgramEntry.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>

#include "app/ApplicationTitle.h"
#include "app/F_MainForm.h"
#include "config/U_Config.h"
#include "platform/ErrorDialog.h"

TConfig* Config = nullptr;

int RunProgram() {
  // 1. The application object. No command line is read: GTK sees only the
  // program name.
  int argc = 1;
  char name[] = "orvix";
  char* args[] = {name, nullptr};
  char** argv = args;
  const bool haveDisplay = gtk_init_check(&argc, &argv);
  // gtkmm's wrappers (windows, dialogs) need their type tables set up; GTK
  // itself was initialised just above.
  if (haveDisplay) Gtk::Main::init_gtkmm_internals();

  // 2. The configuration, before any window.
  try {
    Config = new TConfig();
  } catch (const EIniFileException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    if (haveDisplay) ShowStartupError(e.what());
    return 1;
  }
  if (!haveDisplay) {
    std::fprintf(stderr, "Orvix: cannot open the display\n");
    return 1;
  }

  // 3. The application title; the main window replaces it with SoftName.
  SetApplicationTitle("Tamsu游戏盒");

  // 4. The main window; closing it ends the loop.
  auto mainForm = std::make_unique<TMainForm>();
  MainForm = mainForm.get();
  mainForm->signal_hide().connect([] { gtk_main_quit(); });
  mainForm->show_all();

  // 6. The message loop.
  gtk_main();
  MainForm = nullptr;
  return 0;
}
