/*
 * Carries out browser keys on the main form's tabs, full-screen state and open prompts.
 * RunBrowserKey handles the tabs and prompts itself and passes the two full-screen keys to
 * RunFullScreenKey. That one gathers the present state, lets FullScreenStepOf choose a single step
 * and then performs it, so the decision stays apart from the widgets.
 */
#include "app/BrowserKeyActions.h"

#include "app/F_MainForm.h"
#include "app/MovieFullScreen.h"
#include "app/OpenPrompts.h"

bool MainWindowFullScreen(const TMainForm& form) {
  // A widget has no GDK window until it is realized; until then the answer is false.
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(const_cast<TMainForm&>(form).gobj()));
  return w && (gdk_window_get_state(w) & GDK_WINDOW_STATE_FULLSCREEN);
}

void RunBrowserKey(TMainForm& form, BrowserKey key) {
  TWebPageControlEx* tabs = form.pager_games.get();
  TWebPageEx* active = tabs ? tabs->ActivePage() : nullptr;
  const int count = tabs ? tabs->PageCount() : 0;
  switch (key) {
    case BrowserKey::None:
      break;
    case BrowserKey::Back:
      if (active) active->Browser->GoBack();
      break;
    case BrowserKey::Forward:
      if (active) active->Browser->GoForward();
      break;
    case BrowserKey::CloseTab:
      // The home tab has no close button and stays.
      if (active) tabs->ClosePage(active);
      break;
    case BrowserKey::NextTab:
    case BrowserKey::PreviousTab:
      if (count > 1) {
        // One tab back is written as count - 1 forward, so the sum never drops below zero: with 4
        // tabs, back from 0 gives (0 + 3) % 4 = 3, and forward from 3 gives (3 + 1) % 4 = 0.
        const int step = key == BrowserKey::NextTab ? 1 : count - 1;
        tabs->set_current_page((tabs->get_current_page() + step) % count);
      }
      break;
    case BrowserKey::ToggleFullScreen:
    case BrowserKey::LeaveFullScreen:
      RunFullScreenKey(form, key);
      break;
    case BrowserKey::AskAddress:
    case BrowserKey::OpenFile:
      // The window comes back first: the entry lies over the tab row.
      if (form.movieFullScreen && form.movieFullScreen->Active()) form.movieFullScreen->Leave();
      if (!form.openPrompts) break;
      if (key == BrowserKey::AskAddress)
        form.openPrompts->AskAddress();
      else
        form.openPrompts->ChooseFile();
      break;
  }
}

bool MovieFullScreenActive(const TMainForm& form) {
  return form.movieFullScreen && form.movieFullScreen->Active();
}

void RunFullScreenKey(TMainForm& form, BrowserKey key) {
  TWebPageEx* active = form.pager_games ? form.pager_games->ActivePage() : nullptr;
  // A missing tab or browser counts as not playing, and the tests before it guard the address
  // lookup.
  const bool playing = active && active->Browser && PlaysGame(active->HasMovie, active->Browser->LocationURL());
  auto toggleWindow = [&form] {
    if (MainWindowFullScreen(form))
      form.unfullscreen();
    else
      form.fullscreen();
  };
  switch (FullScreenStepOf(key, MovieFullScreenActive(form), MainWindowFullScreen(form), playing)) {
    case FullScreenStep::None:
      break;
    case FullScreenStep::MovieIn:
      // A game page that shows no player keeps F11's meaning.
      form.movieFullScreen->Enter(*active, [toggleWindow] {
        // The copied toggleWindow still refers to form, so the global is checked before that
        // reference is used.
        if (MainForm) toggleWindow();
      });
      break;
    case FullScreenStep::MovieOut:
      form.movieFullScreen->Leave();
      break;
    case FullScreenStep::WindowIn:
      form.fullscreen();
      break;
    case FullScreenStep::WindowOut:
      form.unfullscreen();
      break;
  }
}
