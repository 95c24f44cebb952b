#pragma once
// The application title: caption of the program's message boxes and the tray
// tip. GLib's application name can be set only once, so the title lives here
// and the desktop is told the first title a window sets.
#include <string>

const std::string& ApplicationTitle();
void SetApplicationTitle(const std::string& title, bool fromWindow = false);
