// The browser keys: each exactly with its own modifiers, on a key press in
// the main window, never in the side list or outside, never under a modal
// dialog or menu; Esc only leaves full screen.
#include <gtest/gtest.h>

#include "app/BrowserKeys.h"
#include "app/KeyTable.h"

namespace {
using K = BrowserKey;
// Letters and function keys are reached by offset, which needs their key codes to run without
// gaps: W is 22 places after A, L 11, O 14, and F11 ten after F1.
constexpr unsigned kW = vk::A + 22, kL = vk::A + 11, kO = vk::A + 14, kF11 = vk::F1 + 10;

// Builds the event that the key tests hand to BrowserKeyOf. The flags come in the order control,
// alt, shift, as in the case tables, so {kW, true, false, false} is Ctrl+W. By default it is a key
// press in the active tab.
EventInfo Press(unsigned key, bool control, bool alt, bool shift, EventArea area = EventArea::ActiveTab,
                EventKind kind = EventKind::KeyDown) {
  EventInfo e;
  e.kind = kind;
  e.area = area;
  e.virtualKey = key;
  e.control = control;
  e.alt = alt;
  e.shift = shift;
  return e;
}
}  // namespace

TEST(BrowserKeys, EachKeyWithItsOwnModifiersOnly) {
  struct Case {
    unsigned key;
    bool control, alt, shift;
    K expected;
  };
  // Most keys stand here with their own combination and with near misses. Ctrl+Tab and
  // Ctrl+Shift+Tab are two different keys, while Shift added to Ctrl+W gives none. Esc is None
  // here because full screen is off.
  const Case cases[] = {
      {vk::Left, false, true, false, K::Back},      {vk::Right, false, true, false, K::Forward},
      {vk::Left, false, false, false, K::None},     {vk::Left, true, true, false, K::None},
      {vk::Right, false, true, true, K::None},      {kW, true, false, false, K::CloseTab},
      {kW, false, false, false, K::None},           {kW, true, false, true, K::None},
      {kW, true, true, false, K::None},             {vk::Tab, true, false, false, K::NextTab},
      {vk::Tab, true, false, true, K::PreviousTab}, {vk::Tab, false, false, false, K::None},
      {vk::Tab, false, false, true, K::None},       {vk::Tab, true, true, false, K::None},
      {kF11, false, false, false, K::ToggleFullScreen}, {kF11, true, false, false, K::None},
      {vk::F5, false, false, false, K::None},       {vk::Escape, false, false, false, K::None},
      {vk::B, true, false, false, K::None},
      {kL, true, false, false, K::AskAddress},      {kL, false, false, false, K::None},
      {kL, true, true, false, K::None},             {kL, true, false, true, K::None},
      {kO, true, false, false, K::OpenFile},        {kO, false, false, false, K::None},
      {kO, true, false, true, K::None},             {kO, false, true, false, K::None},
  };
  for (const Case& c : cases)
    for (EventArea area : {EventArea::ActiveTab, EventArea::MainWindow})
      EXPECT_EQ(BrowserKeyOf(Press(c.key, c.control, c.alt, c.shift, area), {}, false), c.expected)
          << c.key << " " << c.control << c.alt << c.shift;
  // With the last argument true, full screen is on: plain Esc now leaves it, Ctrl+Esc still does
  // nothing, and F11 gives the same toggle as before.
  EXPECT_EQ(BrowserKeyOf(Press(vk::Escape, false, false, false), {}, true), K::LeaveFullScreen);
  EXPECT_EQ(BrowserKeyOf(Press(vk::Escape, true, false, false), {}, true), K::None);
  EXPECT_EQ(BrowserKeyOf(Press(kF11, false, false, false), {}, true), K::ToggleFullScreen);
}

TEST(BrowserKeys, NotOutsideTheMainWindowNorUnderAModalLoopNorOnRelease) {
  // Ctrl+W closes a tab in the table above, so here only the area can turn the result into None.
  for (EventArea area : {EventArea::SideList, EventArea::Outside})
    EXPECT_EQ(BrowserKeyOf(Press(kW, true, false, false, area), {}, false), K::None);
  EXPECT_EQ(BrowserKeyOf(Press(kW, true, false, false), {.modal = true}, false), K::None);
  // A modal loop wins even over Esc in full screen, which leaves the key to the dialog or menu.
  EXPECT_EQ(BrowserKeyOf(Press(vk::Escape, false, false, false), {.modal = true}, true), K::None);
  EXPECT_EQ(BrowserKeyOf(Press(kW, true, false, false, EventArea::ActiveTab, EventKind::KeyUp), {}, false),
            K::None);
  // Alt+Left would be Back as a key press; as a ContextMenu event it must not count, though its
  // key and modifiers match.
  EXPECT_EQ(BrowserKeyOf(Press(vk::Left, false, true, false, EventArea::ActiveTab, EventKind::ContextMenu), {},
                         false),
            K::None);
}

TEST(BrowserKeys, F11GivesAPlayingTabsMovieTheScreenAndEscOrF11GiveTheWindowBack) {
  using S = FullScreenStep;
  struct Case {
    K key;
    bool movie, window, playing;
    S expected;
  };
  // A movie in full screen is always dealt with first: F11 takes it out even when nothing plays
  // any more, and Esc takes it out before the window. With no movie there, F11 prefers MovieIn
  // while the tab plays, even if the window already fills the screen; otherwise it toggles the
  // window.
  const Case cases[] = {
      {K::ToggleFullScreen, false, false, true, S::MovieIn},
      {K::ToggleFullScreen, false, true, true, S::MovieIn},
      {K::ToggleFullScreen, true, true, true, S::MovieOut},
      {K::ToggleFullScreen, true, true, false, S::MovieOut},
      {K::ToggleFullScreen, false, false, false, S::WindowIn},
      {K::ToggleFullScreen, false, true, false, S::WindowOut},
      {K::LeaveFullScreen, true, true, true, S::MovieOut},
      {K::LeaveFullScreen, false, true, true, S::WindowOut},
      {K::LeaveFullScreen, false, false, true, S::None},
      {K::CloseTab, true, true, true, S::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullScreenStepOf(c.key, c.movie, c.window, c.playing), c.expected)
        << static_cast<int>(c.key) << " " << c.movie << c.window << c.playing;
}

TEST(BrowserKeys, AGameIsPlayedByAPageWithItsMovieOrByThePlayerPage) {
  // A page with its movie counts whatever its address. Without one, only the player page does, and
  // the rejected addresses show that scheme, host and file name must all fit.
  EXPECT_TRUE(PlaysGame(true, "http://example.com/game.html"));
  EXPECT_FALSE(PlaysGame(false, "http://example.com/game.html"));
  EXPECT_TRUE(PlaysGame(false, "orvix://player/swf.htm?20240101000000.swf"));
  EXPECT_TRUE(PlaysGame(false, "orvix://player/swf.htm?local=0123456789abcdef0123456789abcdef"));
  for (const char* other : {"orvix://start/index.html", "orvix://data/top.html", "orvix://player/other.htm",
                            "http://player/swf.htm", ""})
    EXPECT_FALSE(PlaysGame(false, other)) << other;
}
