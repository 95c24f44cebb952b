#pragma once
// The keys a browser user expects, taken by the application's event filter
// after its own rules have passed a key press on: back and forward, closing
// and switching tabs, full screen, asking for an address or a file. They act in the main window only (not in
// the side list, whose events its own handling decides), never while a
// modal dialog or menu of the program is open.
#include <string>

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
  AskAddress,        // Ctrl+L
  OpenFile,          // Ctrl+O
};

// The key `event` means; None for every other event. A taken key is not
// dispatched.
BrowserKey BrowserKeyOf(const EventInfo& event, const FilterState& state, bool fullScreen);

// What F11 (ToggleFullScreen) and Esc (LeaveFullScreen) do. In a tab that
// plays a game the game's movie takes the whole screen alone; anywhere else
// the window does. Leaving the movie's full screen gives back the window as
// it was, in full screen or not.
enum class FullScreenStep { None, MovieIn, MovieOut, WindowIn, WindowOut };
FullScreenStep FullScreenStepOf(BrowserKey key, bool movieFullScreen, bool windowFullScreen, bool playingTab);

// Whether a tab plays a game: its page has the game's movie, or it is the
// program's player page (a kept game, a movie from disk).
bool PlaysGame(bool hasMovie, const std::string& address);
