#pragma once
// The keys a browser user expects, taken by the application's event filter
// after its own rules have passed a key press on: back and forward, closing
// and switching tabs, full screen. They act in the main window only (not in
// the side list, whose events its own handling decides), never while a
// modal dialog or menu of the program is open.
#include "app/EventRules.h"

enum class BrowserKey {
  None,
  Back,              // Alt+Left
  Forward,           // Alt+Right
  CloseTab,          // Ctrl+W
  NextTab,           // Ctrl+Tab
  PreviousTab,       // Ctrl+Shift+Tab
  ToggleFullScreen,  // F11
  LeaveFullScreen,   // Esc, in full screen only
};

// The key `event` means; None for every other event. A taken key is not
// dispatched.
BrowserKey BrowserKeyOf(const EventInfo& event, const FilterState& state, bool fullScreen);
