// The built program on a small desktop (openbox, and trayer as the tray):
// the tray icon, the boss key and the game page's mouse and keys, driven
// with the real pointer and keyboard.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;

namespace {
// A game page that tells the server which mouse events reach it.
const char* const kGamePage = R"HTML(<!doctype html>
<html><head><title>Game</title></head><body style="margin:0;background:#00ff00;height:100vh">
<script>
const tell = what => fetch('/seen?what=' + what);
addEventListener('mousedown', e => tell('down' + e.button), true);
addEventListener('mouseup', e => tell('up' + e.button), true);
addEventListener('contextmenu', () => tell('menu'), true);
addEventListener('load', () => tell('loaded'));
</script></body></html>)HTML";

class Desktop : public ::testing::Test {
 protected:
  void Start(bool trayHost) {
    server.Add("/game.html", "text/html", kGamePage);
    server.Add("/seen", "text/plain", "ok");
    wm = std::make_unique<ScopedWindowManager>();
    if (trayHost) trayer = std::make_unique<ScopedTrayer>();
    program.WriteConfig(server.Url("/game.html"), "OrvixShell");
    program.Start();
    win = WaitForWindow("OrvixShell", 30s);
    ASSERT_NE(win, 0u) << program.Stderr();
    ASSERT_TRUE(WaitUntil([&] { return Seen("loaded") == 1; }, 60s)) << program.Stderr();
    if (trayHost) {
      ASSERT_TRUE(WaitUntil([] { return TrayIconRect().has_value(); }, 20s));
    }
  }
  // How often the page told `what`.
  std::size_t Seen(const std::string& what) {
    std::size_t n = 0;
    for (auto& r : server.Requests("/seen"))
      if (r.target == "/seen?what=" + what) ++n;
    return n;
  }
  // Clicks inside the game tab with `button`.
  void ClickGamePage(int button) {
    WindowGeometry g = GeometryOf(win);
    ASSERT_EQ(::Run({"xdotool", "mousemove", std::to_string(g.x + 600), std::to_string(g.y + 400), "sleep",
                     "0.3", "click", std::to_string(button)})
                  .status,
              0);
  }
  static void Keys(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    ASSERT_EQ(::Run(args).status, 0);
    std::this_thread::sleep_for(300ms);
  }
  static void BossKey() { Keys({"keydown", "ctrl+b", "keyup", "b", "keyup", "ctrl"}); }
  bool Hidden() { return !Viewable(win) && !ClientListed(win); }
  bool Shown() { return Viewable(win) && WmState(win) == "Normal"; }

  HttpServer server;
  std::unique_ptr<ScopedWindowManager> wm;
  std::unique_ptr<ScopedTrayer> trayer;
  ProgramFolder program;
  unsigned long win = 0;
};
}  // namespace

TEST_F(Desktop, TrayIconHidesAndShowsAndItsMenuClosesTheProgram) {
  Start(true);
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(WaitUntil([&] { return Hidden(); }, 10s));
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(WaitUntil([&] { return Shown(); }, 10s));

  // The boss key in the game page hides; the menu's first item, "显示",
  // brings the window back, and nothing else does meanwhile.
  ClickGamePage(1);
  BossKey();
  ASSERT_TRUE(WaitUntil([&] { return Hidden(); }, 10s));
  ASSERT_TRUE(ClickTrayIcon(3));
  std::this_thread::sleep_for(700ms);
  EXPECT_TRUE(Hidden());
  Keys({"key", "Down", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return Shown(); }, 10s));

  // Ctrl+B as xdotool types it hides too; B alone does not.
  ClickGamePage(1);
  Keys({"key", "b"});
  EXPECT_TRUE(Shown());
  Keys({"key", "ctrl+b"});
  ASSERT_TRUE(WaitUntil([&] { return Hidden(); }, 10s));
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(WaitUntil([&] { return Shown(); }, 10s));

  // "关闭", the last item, ends the program and takes the icon away.
  ASSERT_TRUE(ClickTrayIcon(3));
  std::this_thread::sleep_for(700ms);
  Keys({"key", "Up", "Return"});
  auto status = program.process()->wait(20s);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0);
  EXPECT_FALSE(TrayIconRect().has_value());
}

TEST_F(Desktop, WithoutATrayTheBossKeyMinimises) {
  Start(false);
  ClickGamePage(1);
  // Held without B coming up: nothing.
  Keys({"keydown", "ctrl+b"});
  EXPECT_TRUE(Shown());
  // Control let go before B: the release of B still counts.
  Keys({"keyup", "ctrl", "keyup", "b"});
  EXPECT_TRUE(WaitUntil([&] { return WmState(win) == "Iconic" && ClientListed(win); }, 10s));
}

TEST_F(Desktop, GamePageSeesNoRightButtonAndReloadsOnF5) {
  Start(true);
  ClickGamePage(3);
  ClickGamePage(1);
  ASSERT_TRUE(WaitUntil([&] { return Seen("up0") == 1; }, 10s));
  EXPECT_EQ(Seen("down0"), 1u);
  EXPECT_EQ(Seen("down2"), 0u);
  EXPECT_EQ(Seen("up2"), 0u);
  EXPECT_EQ(Seen("menu"), 0u);

  Keys({"key", "F5"});
  EXPECT_TRUE(WaitUntil([&] { return Seen("loaded") == 2; }, 20s));
}
