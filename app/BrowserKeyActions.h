#pragma once
// What the browser keys (app/BrowserKeys.h) do in the main window.
#include "app/BrowserKeys.h"

class TMainForm;

void RunBrowserKey(TMainForm& form, BrowserKey key);
bool MainWindowFullScreen(const TMainForm& form);
// A game's movie has the screen alone.
bool MovieFullScreenActive(const TMainForm& form);
// F11 or Esc: the movie's full screen in a tab that plays a game, else the
// window's.
void RunFullScreenKey(TMainForm& form, BrowserKey key);
