#pragma once
#include <string>

// A plain modal error box for failures before any window exists, titled
// `title`; returns once the user has closed it. Needs GTK to be initialised.
// It runs the program's only loop until then: called while a loop runs, it
// shows the box and returns at once instead.
void ShowStartupError(const std::string& title, const std::string& message);
