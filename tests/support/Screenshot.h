#pragma once
// Screenshots of the test's display, and the colour of one of their pixels.
#include <string>

// Saves a screenshot of the whole screen under the build's artifact folder
// and returns its path.
std::string Screenshot(const std::string& name);
// The same of one X window only (its inside, as large as the window).
std::string WindowScreenshot(const std::string& name, unsigned long window);
// The colour at (x, y) of a saved screenshot, as "#RRGGBB".
std::string PixelAt(const std::string& png, int x, int y);
