/*
 * Carries out on the main window's tabs the command a key press was mapped to. Without an active
 * tab, or with fewer than two tabs to switch between, the tab commands do nothing.
 */
#include "app/BrowserKeyActions.h"

#include "app/F_MainForm.h"

bool MainWindowFullScreen(const TMainForm& form) {
  GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(const_cast<TMainForm&>(form).gobj()));
  // A window not yet realized has no GdkWindow and counts as not full screen.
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
        // Stepping back adds count - 1 so the sum cannot go negative: with 3 tabs, tab 0 gives (0
        // + 2) % 3 = 2.
        const int step = key == BrowserKey::NextTab ? 1 : count - 1;
        tabs->set_current_page((tabs->get_current_page() + step) % count);
      }
      break;
    case BrowserKey::ToggleFullScreen:
      if (MainWindowFullScreen(form))
        form.unfullscreen();
      else
        form.fullscreen();
      break;
    case BrowserKey::LeaveFullScreen:
      form.unfullscreen();
      break;
  }
}
