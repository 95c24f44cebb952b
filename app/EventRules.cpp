#include "app/EventRules.h"

#include "app/KeyTable.h"

EventDecision DecideEvent(const EventInfo& e, const FilterState& s) {
  EventDecision d;
  // Modal loops of the program take their events themselves.
  if (s.modal) return d;
  // 1. Boss key: only the release of B counts, in any window of the program,
  // with Control held then or when B went down (Control let go first, as
  // many hands and key senders do).
  if (e.kind == EventKind::KeyUp && e.virtualKey == vk::B && (e.control || s.controlAtBPress)) {
    d.hideWindow = d.swallow = true;
    return d;
  }
  if (e.area == EventArea::Outside) return d;
  const bool rightButton =
      (e.kind == EventKind::ButtonDown || e.kind == EventKind::ButtonUp) && e.button == 3;
  // 2. The side list's mouse: right button and context menu (its menu) and
  // the left release (local play); nothing else applies there.
  if (e.area == EventArea::SideList) {
    d.toSideList =
        rightButton || e.kind == EventKind::ContextMenu || (e.kind == EventKind::ButtonUp && e.button == 1);
    return d;
  }
  // 3. No context menu anywhere else in the main window.
  if (rightButton || e.kind == EventKind::ContextMenu) {
    d.swallow = true;
    return d;
  }
  // 4. Fold bar.
  if (e.kind == EventKind::Motion && s.sideListFolded) d.foldBar = true;
  // 5. The active tab's browser accelerators.
  if (e.area == EventArea::ActiveTab && e.kind == EventKind::KeyDown && !s.activeTabBusy &&
      AcceleratorOf(e.virtualKey) == Accelerator::Reload)
    d.reloadTab = true;
  return d;
}

bool ControlAtBPressAfter(const EventInfo& e, bool controlAtBPress) {
  if (e.virtualKey != vk::B) return controlAtBPress;
  if (e.kind == EventKind::KeyDown) return e.control;
  if (e.kind == EventKind::KeyUp) return false;
  return controlAtBPress;
}
