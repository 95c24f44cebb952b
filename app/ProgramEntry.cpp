#include "app/ProgramEntry.h"

#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <memory>

#include "app/ApplicationTitle.h"
#include "app/DataRootLock.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "update/F_UpdateHint.h"
#include "update/T_UpdateInfoThread.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "config/U_Config.h"
#include "library/Leftovers.h"
#include "platform/ErrorDialog.h"
#include "platform/ExceptionHandler.h"
#include "platform/UiThread.h"

TConfig* Config = nullptr;

namespace {
// The application title until the main window gives it SoftName; a failure
// before that window shows it too.
const char kProgramTitle[] = "Tamsu游戏盒";
}  // namespace

int RunProgram() {
  // The user's language, before any thread or text: it sets the process's
  // locale and environment.
  StartTranslation(LocaleDir());
  // 1. The application object. No command line is read: GTK sees only the
  // program name.
  int argc = 1;
  char name[] = "orvix";
  char* args[] = {name, nullptr};
  char** argv = args;
  InitUiThread();
  const bool haveDisplay = gtk_init_check(&argc, &argv);
  // gtkmm's wrappers (windows, dialogs) need their type tables set up; GTK
  // itself was initialised just above.
  if (haveDisplay) Gtk::Main::init_gtkmm_internals();
  // Exceptions escaping gtkmm slots are logged and the loop goes on.
  InstallExceptionHandler();

  // One program per data root, before anything there is read or written;
  // what an interrupted run left there can then be nobody else's.
  const std::string dataRoot = UserDataPath("");
  TDataRootLock lock(dataRoot);
  if (lock.GetState() == TDataRootLock::State::Taken) {
    const std::string message = DataRootTakenMessage(dataRoot);
    std::fprintf(stderr, "%s\n", message.c_str());
    if (haveDisplay) ShowStartupError(kProgramTitle, message);
    return 1;
  }
  if (lock.GetState() == TDataRootLock::State::Held) RemoveLeftovers(dataRoot);

  // 2. The configuration, before any window.
  try {
    Config = new TConfig();
  } catch (const EIniFileException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    if (haveDisplay) ShowStartupError(kProgramTitle, e.what());
    return 1;
  }
  if (!haveDisplay) {
    std::fprintf(stderr, "Orvix: cannot open the display\n");
    return 1;
  }

  // 3. The application title; the main window replaces it with SoftName.
  SetApplicationTitle(kProgramTitle);

  // 4. The main window; closing it ends the loop.
  auto mainForm = std::make_unique<TMainForm>();
  MainForm = mainForm.get();
  // Closing the main window ends the program; hiding it does not.
  mainForm->signal_delete_event().connect([](GdkEventAny*) {
    if (MainForm) MainForm->FormClose();
    gtk_main_quit();
    return false;
  });
  // Every event passes the application's filter first.
  OnFoldBarMotion = [](GdkEventMotion* e) {
    if (MainForm) MainForm->FoldBarReveal(e->x_root);
  };
  OnSideListMouse = [](GdkEvent* e) {
    return MainForm && MainForm->library && MainForm->library->HandleSideListMouse(e);
  };
  InstallMessageFilter();
  mainForm->show();

  // 5. The hint window of the start: never shown, gone after 10 s.
  UpdateHintForm = new TUpdateHintForm;

  // 6. The message loop. Once it has ended no worker may wait on it.
  gtk_main();
  RemoveMessageFilter();
  ShutdownUiThread();
  // The update check is not waited for: its request is abandoned.
  TUpdateInfoThread::AbandonAll();
  MainForm = nullptr;
  return 0;
}
