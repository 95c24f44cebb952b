#include "app/ProgramEntry.h"

#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/main.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ApplicationId.h"
#include "app/ApplicationTitle.h"
#include "app/CollectionCommand.h"
#include "app/CommandLine.h"
#include "app/DataRootLock.h"
#include "app/DesktopOpen.h"
#include "app/F_MainForm.h"
#include "app/MessageFilter.h"
#include "app/TrayIcon.h"
#include "app/WindowDrops.h"
#include "update/F_UpdateHint.h"
#include "update/T_UpdateInfoThread.h"
#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "config/U_Config.h"
#include "library/Leftovers.h"
#include "platform/ErrorDialog.h"
#include "platform/ExceptionHandler.h"
#include "platform/GuardedCallback.h"
#include "platform/UiThread.h"

TConfig* Config = nullptr;

namespace {
// The application title until the main window gives it SoftName; a failure
// before that window shows it too.
const char kProgramTitle[] = "Tamsu游戏盒";

std::string CurrentFolder() {
  char* cwd = getcwd(nullptr, 0);
  std::string r = cwd ? cwd : "/";
  free(cwd);
  return r;
}

// What a later start hands over, on the application's command line after
// "--" (which GApplication leaves alone).
std::vector<std::string> HandedOver(GApplicationCommandLine* cl) {
  int n = 0;
  gchar** argv = g_application_command_line_get_arguments(cl, &n);
  std::vector<std::string> given;
  for (int i = 1; i < n; ++i)
    if (i > 1 || std::string(argv[i]) != "--") given.emplace_back(argv[i]);
  g_strfreev(argv);
  return given;
}

// A message box already open stays above the window it speaks for, which
// has just been raised.
void RaiseOpenDialogs() {
  GList* all = gtk_window_list_toplevels();
  for (GList* w = all; w; w = w->next)
    if (gtk_window_get_transient_for(GTK_WINDOW(w->data)) == MainForm->gobj() &&
        gtk_window_get_modal(GTK_WINDOW(w->data)) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
      gtk_window_present(GTK_WINDOW(w->data));
  g_list_free(all);
}

// What later starts handed over before the main window was there, start by
// start.
std::vector<StartOutcome> handedEarly;

// A later start of the program on this data root: its arguments are judged
// at once (its standard error hears of the refused ones) and open here, the
// window shows, and the starter ends with 0, or 1 when any was refused.
int OnLaterStart(GApplication*, GApplicationCommandLine* cl, gpointer) {
  return Guarded(
      [cl] {
        if (int status = 0; TakeCollectionRequest(cl, status)) return status;
        const gchar* cwd = g_application_command_line_get_cwd(cl);
        StartOutcome outcome = JudgeGiven(HandedOver(cl), cwd ? cwd : "/", [cl](const std::string& line) {
          g_application_command_line_printerr(cl, "%s\n", line.c_str());
        });
        const int status = outcome.refusals.empty() ? 0 : 1;
        if (!MainForm) {
          handedEarly.push_back(std::move(outcome));
          return status;
        }
        OpenJudged(*MainForm, outcome);
        ShowMainWindow();
        RaiseOpenDialogs();
        return status;
      },
      1);
}
}  // namespace

int RunProgram(int argc, char** argv) {
  // The user's language, before any thread or text: it sets the process's
  // locale and environment.
  StartTranslation(LocaleDir());
  // The command line: --help and --version need neither display nor data.
  const CommandLine commandLine = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (commandLine.action) {
    case CommandLine::Action::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::fputs(VersionText(GetFileVersionText(ProgramFile())).c_str(), stdout);
      return 0;
    case CommandLine::Action::UsageError:
      std::fprintf(stderr, "orvix: %s\n%s\n", commandLine.error.c_str(), Tr("请用“orvix --help”查看用法。"));
      return 2;
    case CommandLine::Action::ExportCollection:
    case CommandLine::Action::ImportCollection:
      return RunCollectionCommand(commandLine, argv[0]);
    case CommandLine::Action::Run:
      break;
  }

  // 1. The application object. GTK sees only the program name.
  int gtkArgc = 1;
  char name[] = "orvix";
  char* args[] = {name, nullptr};
  char** gtkArgv = args;
  InitUiThread();
  const bool haveDisplay = gtk_init_check(&gtkArgc, &gtkArgv);
  // gtkmm's wrappers (windows, dialogs) need their type tables set up; GTK
  // itself was initialised just above.
  if (haveDisplay) Gtk::Main::init_gtkmm_internals();
  // Exceptions escaping gtkmm slots are logged and the loop goes on.
  InstallExceptionHandler();

  // One program per data root, before anything there is read or written.
  // With a session bus the first start is the application's primary
  // instance and a later one hands its arguments over and ends; without a
  // bus every start is primary and the lock below keeps the second out.
  const std::string dataRoot = UserDataPath("");
  Glib::RefPtr<Gtk::Application> application;
  if (haveDisplay && SessionBusKnown()) {
    application = Gtk::Application::create(ApplicationIdFor(RealDataRoot(dataRoot)),
                                           Gio::APPLICATION_HANDLES_COMMAND_LINE);
    try {
      application->register_application();
    } catch (const Glib::Error&) {
      // No bus to register on: the lock decides.
    }
    if (application->is_registered() && application->is_remote()) {
      std::vector<std::string> handed = {argv[0], "--"};
      handed.insert(handed.end(), commandLine.operands.begin(), commandLine.operands.end());
      std::vector<char*> handedArgv;
      for (std::string& a : handed) handedArgv.push_back(a.data());
      handedArgv.push_back(nullptr);
      return g_application_run(G_APPLICATION(application->gobj()), static_cast<int>(handed.size()),
                               handedArgv.data());
    }
    // Later starts hand their arguments over from now on.
    g_signal_connect(application->gobj(), "command-line", G_CALLBACK(OnLaterStart), nullptr);
  }
  // What an interrupted run left in the data root can then be nobody else's.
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
  InstallWindowDrops(*mainForm);
  mainForm->show();
  // This start's arguments open now, then what later ones handed over
  // meanwhile.
  OpenGiven(*mainForm, commandLine.operands, CurrentFolder(),
            [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  for (const StartOutcome& early : std::exchange(handedEarly, {})) OpenJudged(*mainForm, early);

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
