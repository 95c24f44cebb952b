#pragma once
// What the application's event filter does with one event, decided from a
// small description of it; the GDK side only describes and carries out.
enum class EventKind {
  Other,
  KeyDown,
  KeyUp,
  ButtonDown,  // single, double and triple presses alike
  ButtonUp,
  Motion,
  ContextMenu,  // the keyboard's context-menu request (Menu key, Shift+F10)
};

// Where the event happened.
enum class EventArea {
  Outside,     // not the main window: the tray icon, menus, dialogs
  SideList,    // the side list's view
  ActiveTab,   // the active tab's view
  MainWindow,  // anywhere else in the main window: header, tabs, status bar
};

struct EventInfo {
  EventKind kind = EventKind::Other;
  EventArea area = EventArea::Outside;
  unsigned button = 0;      // 1 left, 3 right
  unsigned virtualKey = 0;  // see KeyTable.h
  bool control = false;     // Control held at the time of the event
  bool alt = false, shift = false;
};

struct FilterState {
  bool modal = false;           // a modal dialog or menu of the program is open
  bool sideListFolded = false;  // pnl_left hidden
  bool activeTabBusy = false;
  // Control was held when B last went down, and B has not come up since.
  bool controlAtBPress = false;
};

struct EventDecision {
  bool hideWindow = false;  // the boss key
  bool toSideList = false;  // the side list's handling decides; it passes on what it does not take
  bool swallow = false;     // not dispatched
  bool foldBar = false;     // the fold bar reveal rule, then dispatched
  bool reloadTab = false;   // dispatched, then the active tab reloads
  bool operator==(const EventDecision&) const = default;
};

EventDecision DecideEvent(const EventInfo& event, const FilterState& state);

// FilterState::controlAtBPress once `event` has passed: set at each press of
// B (modal loops or not), cleared at its release.
bool ControlAtBPressAfter(const EventInfo& event, bool controlAtBPress);
