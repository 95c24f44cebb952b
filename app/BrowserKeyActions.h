#pragma once
// What the browser keys (app/BrowserKeys.h) do in the main window.
#include "app/BrowserKeys.h"

class TMainForm;

void RunBrowserKey(TMainForm& form, BrowserKey key);
bool MainWindowFullScreen(const TMainForm& form);
