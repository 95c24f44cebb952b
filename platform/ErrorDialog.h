#pragma once
#include <string>

// A plain modal error box for failures before any window exists, titled
// `title`. Needs GTK to be initialised.
void ShowStartupError(const std::string& title, const std::string& message);
