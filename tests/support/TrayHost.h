#pragma once
// A desktop around the program under a test's display: a tray host (trayer)
// that embeds notification-area icons, a window manager (openbox) that
// minimises and restores windows, and what X tells about a window's state.
// Each is started by the test and stopped by its own process id.
#include <memory>
#include <optional>
#include <string>

class Process;

class ScopedTrayer {
 public:
  ScopedTrayer();   // starts trayer and waits for its panel
  ~ScopedTrayer();  // stops it
  ScopedTrayer(const ScopedTrayer&) = delete;
  ScopedTrayer& operator=(const ScopedTrayer&) = delete;
  void Stop();

 private:
  std::unique_ptr<Process> proc_;
};

class ScopedWindowManager {
 public:
  ScopedWindowManager();  // starts openbox and waits until it manages the screen
  ~ScopedWindowManager();
  ScopedWindowManager(const ScopedWindowManager&) = delete;
  ScopedWindowManager& operator=(const ScopedWindowManager&) = delete;

 private:
  std::unique_ptr<Process> proc_;
};

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
// The icon embedded in the running tray host (the first one), as X places it.
std::optional<ScreenRect> TrayIconRect();
// Moves the real pointer onto the tray icon, waits 0.3 s and clicks `button`.
bool ClickTrayIcon(int button);

// X's view of a top-level window.
bool Viewable(unsigned long window);
// "Normal", "Iconic", "Withdrawn", or "" when the window manager set no state.
std::string WmState(unsigned long window);
// Whether the window manager lists the window (its taskbar entry).
bool ClientListed(unsigned long window);
