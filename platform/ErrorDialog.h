#pragma once
#include <string>

// A plain modal error box for failures before any window exists. Needs GTK
// to be initialised.
void ShowStartupError(const std::string& message);
