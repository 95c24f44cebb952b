/*
 * Maps key presses to browser commands and decides what a full-screen key does. It works only on
 * the values passed in and touches no window, so every rule about modifiers, areas and precedence
 * can be read here, while the caller performs the result.
 */
#include "app/BrowserKeys.h"

#include "app/KeyTable.h"
#include "platform/SchemePaths.h"

namespace {
// Counts on letters and function keys having consecutive codes: kW is vk::A + 22.
constexpr unsigned kW = vk::A + ('W' - 'A'), kL = vk::A + ('L' - 'A'), kO = vk::A + ('O' - 'A'),
                   kF11 = vk::F1 + 10;
}  // namespace

BrowserKey BrowserKeyOf(const EventInfo& e, const FilterState& s, bool fullScreen) {
  if (s.modal || e.kind != EventKind::KeyDown) return BrowserKey::None;
  if (e.area != EventArea::ActiveTab && e.area != EventArea::MainWindow) return BrowserKey::None;
  // Modifiers must match exactly, so Ctrl+Shift+W yields None and closes nothing.
  const bool none = !e.control && !e.alt && !e.shift;
  const bool altOnly = e.alt && !e.control && !e.shift;
  const bool controlOnly = e.control && !e.alt && !e.shift;
  switch (e.virtualKey) {
    case vk::Left:
      return altOnly ? BrowserKey::Back : BrowserKey::None;
    case vk::Right:
      return altOnly ? BrowserKey::Forward : BrowserKey::None;
    case kW:
      return controlOnly ? BrowserKey::CloseTab : BrowserKey::None;
    case kL:
      return controlOnly ? BrowserKey::AskAddress : BrowserKey::None;
    case kO:
      return controlOnly ? BrowserKey::OpenFile : BrowserKey::None;
    case vk::Tab:
      if (controlOnly) return BrowserKey::NextTab;
      return e.control && e.shift && !e.alt ? BrowserKey::PreviousTab : BrowserKey::None;
    case kF11:
      return none ? BrowserKey::ToggleFullScreen : BrowserKey::None;
    case vk::Escape:
      return none && fullScreen ? BrowserKey::LeaveFullScreen : BrowserKey::None;
    default:
      return BrowserKey::None;
  }
}

FullScreenStep FullScreenStepOf(BrowserKey key, bool movie, bool window, bool playing) {
  if (key == BrowserKey::ToggleFullScreen) {
    if (movie) return FullScreenStep::MovieOut;
    // Tested before the window: F11 in a playing tab brings the movie in even when the window is
    // already in full screen.
    if (playing) return FullScreenStep::MovieIn;
    return window ? FullScreenStep::WindowOut : FullScreenStep::WindowIn;
  }
  if (key == BrowserKey::LeaveFullScreen) {
    // With both in full screen, the first Esc ends the movie's and a second one the window's.
    if (movie) return FullScreenStep::MovieOut;
    if (window) return FullScreenStep::WindowOut;
  }
  return FullScreenStep::None;
}

bool PlaysGame(bool hasMovie, const std::string& address) { return hasMovie || IsPlayerPageAddress(address); }
