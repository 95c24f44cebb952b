/*
 * Checks the rules that turn one input event and the filter's state into a decision: pass on,
 * swallow, hide the window, hand to the side list, run the fold bar rule or reload the tab. Small
 * builders make the events, and named constants hold the expected decisions. Single events are
 * decided against a state given on the spot. For key sequences, DecideAll carries the memory of
 * Control at the press of B from one event to the next, reading it before updating it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/EventRules.h"
#include "app/KeyTable.h"

namespace {
using K = EventKind;
using A = EventArea;

// The area defaults to the active tab, the one area where F5 reloads. Fields not set here, such as
// the button, keep the defaults of EventInfo.
EventInfo Key(K kind, unsigned vk, bool control, A area = A::ActiveTab) {
  EventInfo e;
  e.kind = kind;
  e.virtualKey = vk;
  e.control = control;
  e.area = area;
  return e;
}
// Buttons count as 1 for left, 2 for middle and 3 for right.
EventInfo Button(K kind, unsigned button, A area) {
  EventInfo e;
  e.kind = kind;
  e.button = button;
  e.area = area;
  return e;
}
// For events that carry neither a key nor a button, such as motion and a context menu request.
EventInfo Of(K kind, A area) {
  EventInfo e;
  e.kind = kind;
  e.area = area;
  return e;
}
// With no flag set, the event goes on to whatever lies under it.
const EventDecision kPass{};
// Two flags at once: the window hides and the release of B does not reach the page.
const EventDecision kBossKey{.hideWindow = true, .swallow = true};
const EventDecision kSwallow{.swallow = true};
// This and the next two decisions leave swallow at its default, unlike kBossKey and kSwallow.
const EventDecision kSideList{.toSideList = true};
const EventDecision kFoldBar{.foldBar = true};
const EventDecision kReload{.reloadTab = true};
}  // namespace

TEST(EventRules, BossKeyIsTheReleaseOfBWithControlInAnyWindow) {
  for (A area : {A::Outside, A::SideList, A::ActiveTab, A::MainWindow}) {
    // The default state remembers no press, so here the Control flag of the release alone decides.
    EXPECT_EQ(DecideEvent(Key(K::KeyUp, vk::B, true, area), {}), kBossKey) << int(area);
    EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::B, true, area), {}), kPass) << int(area);
    EXPECT_EQ(DecideEvent(Key(K::KeyUp, vk::B, false, area), {}), kPass) << int(area);
  }
  // Letter codes follow each other, so vk::A + 2 is C.
  EXPECT_EQ(DecideEvent(Key(K::KeyUp, vk::A + 2, true), {}), kPass);  // Ctrl+C
}

// The filter's own order: the memory of the press is read, then brought up
// to date, for each event of a sequence.
std::vector<EventDecision> DecideAll(const std::vector<EventInfo>& events, FilterState state = {}) {
  // The state is taken by value, so the caller's copy stays as it was. The result has one decision
  // per event, in the same order.
  std::vector<EventDecision> out;
  for (const EventInfo& e : events) {
    // Deciding comes first, so the release of B sees what its press stored, whatever the update
    // then makes of that release.
    out.push_back(DecideEvent(e, state));
    state.controlAtBPress = ControlAtBPressAfter(e, state.controlAtBPress);
  }
  return out;
}

TEST(EventRules, BossKeyCountsWhenControlWasHeldAtThePressOrTheReleaseOfB) {
  // In the sequences Control's own press has the flag false and its own release has it true: the
  // flag tells how things stood before the event.
  const unsigned Ctrl = 0;  // Control has no code of its own in the table
  struct Case {
    const char* what;
    std::vector<EventInfo> keys;
    // Must be as long as keys, since whole sequences are compared.
    std::vector<EventDecision> expected;
  } cases[] = {
      {"Control let go last",
       {Key(K::KeyDown, Ctrl, false), Key(K::KeyDown, vk::B, true), Key(K::KeyUp, vk::B, true),
        Key(K::KeyUp, Ctrl, true)},
       {kPass, kPass, kBossKey, kPass}},
      {"Control let go first",
       {Key(K::KeyDown, Ctrl, false), Key(K::KeyDown, vk::B, true), Key(K::KeyUp, Ctrl, true),
        Key(K::KeyUp, vk::B, false)},
       {kPass, kPass, kPass, kBossKey}},
      {"Control pressed after B",
       {Key(K::KeyDown, vk::B, false), Key(K::KeyDown, Ctrl, false), Key(K::KeyUp, vk::B, true)},
       {kPass, kPass, kBossKey}},
      {"B alone", {Key(K::KeyDown, vk::B, false), Key(K::KeyUp, vk::B, false)}, {kPass, kPass}},
      {"B alone after a boss key",
       {Key(K::KeyDown, vk::B, true), Key(K::KeyUp, vk::B, false), Key(K::KeyDown, vk::B, false),
        Key(K::KeyUp, vk::B, false)},
       {kPass, kBossKey, kPass, kPass}},
      {"Control with another letter, then B",
       {Key(K::KeyDown, vk::A + 2, true), Key(K::KeyUp, vk::A + 2, false), Key(K::KeyDown, vk::B, false),
        Key(K::KeyUp, vk::B, false)},
       {kPass, kPass, kPass, kPass}},
      {"another key between press and release",
       {Key(K::KeyDown, vk::B, true), Key(K::KeyUp, Ctrl, true), Key(K::KeyDown, vk::A, false),
        Key(K::KeyUp, vk::A, false), Key(K::KeyUp, vk::B, false)},
       {kPass, kPass, kPass, kPass, kBossKey}},
      {"in the side list",
       {Key(K::KeyDown, vk::B, true, A::SideList), Key(K::KeyUp, vk::B, false, A::SideList)},
       {kPass, kBossKey}},
      {"outside the main window",
       {Key(K::KeyDown, vk::B, true, A::Outside), Key(K::KeyUp, vk::B, false, A::Outside)},
       {kPass, kBossKey}},
  };
  // In "Control let go first" the press of B stores true, so its release counts although its own
  // flag is false. A later press of B without Control must replace that memory, and keys other
  // than B must neither set it, as Ctrl+C would, nor clear it, as the press of A would.
  for (const Case& c : cases) EXPECT_EQ(DecideAll(c.keys), c.expected) << c.what;
  // While a modal loop runs nothing is acted on, the release included.
  EXPECT_EQ(DecideAll({Key(K::KeyDown, vk::B, true), Key(K::KeyUp, vk::B, false)}, {.modal = true}),
            (std::vector<EventDecision>{kPass, kPass}));
}

TEST(EventRules, SideListTakesItsRightButtonContextMenuAndLeftRelease) {
  struct Case {
    EventInfo event;
    EventDecision expected;
  } cases[] = {
      {Button(K::ButtonDown, 3, A::SideList), kSideList},
      {Button(K::ButtonUp, 3, A::SideList), kSideList},
      {Of(K::ContextMenu, A::SideList), kSideList},
      {Button(K::ButtonUp, 1, A::SideList), kSideList},
      // The left press reaches the page; so do the middle button, keys and motion.
      {Button(K::ButtonDown, 1, A::SideList), kPass},
      {Button(K::ButtonUp, 2, A::SideList), kPass},
      {Key(K::KeyDown, vk::F5, false, A::SideList), kPass},
      {Of(K::Motion, A::SideList), kPass},
  };
  // The list is marked folded for every case, so the motion case also shows that the fold bar rule
  // does not apply over the side list itself.
  for (auto& c : cases)
    EXPECT_EQ(DecideEvent(c.event, {.sideListFolded = true}), c.expected)
        << int(c.event.kind) << " button " << c.event.button;
}

TEST(EventRules, RightButtonAndContextMenuAreSwallowedElsewhereInTheMainWindowOnly) {
  for (A area : {A::ActiveTab, A::MainWindow}) {
    // Press, release and context menu request arrive as separate events, so each has to be
    // swallowed by itself.
    EXPECT_EQ(DecideEvent(Button(K::ButtonDown, 3, area), {}), kSwallow);
    EXPECT_EQ(DecideEvent(Button(K::ButtonUp, 3, area), {}), kSwallow);
    EXPECT_EQ(DecideEvent(Of(K::ContextMenu, area), {}), kSwallow);
    EXPECT_EQ(DecideEvent(Button(K::ButtonDown, 1, area), {}), kPass);
    EXPECT_EQ(DecideEvent(Button(K::ButtonUp, 2, area), {}), kPass);
  }
  // The tray icon and the program's menus keep their right button.
  EXPECT_EQ(DecideEvent(Button(K::ButtonUp, 3, A::Outside), {}), kPass);
  // Both checks outside use events that are swallowed inside, so the area alone makes the
  // difference.
  EXPECT_EQ(DecideEvent(Of(K::ContextMenu, A::Outside), {}), kPass);
}

TEST(EventRules, MotionWhileFoldedRunsTheFoldBarRule) {
  for (A area : {A::ActiveTab, A::MainWindow}) {
    // The motion is not swallowed, so the page under the pointer still gets it.
    EXPECT_EQ(DecideEvent(Of(K::Motion, area), {.sideListFolded = true}), kFoldBar);
    EXPECT_EQ(DecideEvent(Of(K::Motion, area), {.sideListFolded = false}), kPass);
  }
  EXPECT_EQ(DecideEvent(Of(K::Motion, A::Outside), {.sideListFolded = true}), kPass);
}

TEST(EventRules, F5PressedInTheIdleActiveTabReloadsIt) {
  EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::F5, false), {}), kReload);
  // Control makes no difference to F5.
  EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::F5, true), {}), kReload);
  // While the tab is busy the key is passed on instead of being swallowed.
  EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::F5, false), {.activeTabBusy = true}), kPass);
  // Only the press counts, so one stroke does not reload twice.
  EXPECT_EQ(DecideEvent(Key(K::KeyUp, vk::F5, false), {}), kPass);
  EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::F5, false, A::MainWindow), {}), kPass);
  // The code just below F5 guards against a range check in place of an exact match.
  EXPECT_EQ(DecideEvent(Key(K::KeyDown, vk::F5 - 1, false), {}), kPass);
  // Typing and the editing shortcuts pass on untouched.
  for (unsigned v :
       {unsigned(vk::A), vk::A + 2, vk::A + 21, vk::A + 23, vk::Tab, vk::Left, vk::Back, vk::Zero})
    for (bool control : {false, true}) {
      // With Control, the offsets 0, 2, 21 and 23 from A are the shortcuts on A, C, V and X. B is
      // left out because its release with Control is the boss key.
      EXPECT_EQ(DecideEvent(Key(K::KeyDown, v, control), {}), kPass) << v;
      EXPECT_EQ(DecideEvent(Key(K::KeyUp, v, control), {}), kPass) << v;
    }
}

TEST(EventRules, NothingIsActedOnWhileAModalLoopRuns) {
  // The list is folded as well, so that the motion below would run the fold bar rule if modal did
  // not come first.
  const FilterState modal{.modal = true, .sideListFolded = true};
  // Without the modal flag these five would give the boss key, swallow, side list, fold bar and
  // reload decisions in turn, so each kind of action is shown to be held back.
  for (const EventInfo& e :
       {Key(K::KeyUp, vk::B, true), Button(K::ButtonDown, 3, A::MainWindow),
        Button(K::ButtonUp, 3, A::SideList), Of(K::Motion, A::MainWindow), Key(K::KeyDown, vk::F5, false)})
    EXPECT_EQ(DecideEvent(e, modal), kPass) << int(e.kind);
}
