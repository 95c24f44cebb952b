// The keys a browser user expects, typed as a user types them: back and
// forward, switching and closing tabs (never the home tab), full screen and
// out of it; none of them while the side list's menu is open.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/DesktopStart.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;

namespace {
const char* const kTitle = "OrvixKeys";

std::string Page(const std::string& colour, const std::string& script = "") {
  return "<html><head><title>" + colour + "</title></head><body style='background:" + colour + "'>" + script +
         "</body></html>";
}
}  // namespace

TEST(BrowserKeys, DoWhatTheySayAndNothingWhileAMenuIsOpen) {
  ScopedWindowManager wm;
  HttpServer server;
  server.Add("/home.html", "text/html", Page("#00AA00"));
  // The first visit goes on to b.html by itself, so the tab has a history.
  server.Add("/a.html", "text/html",
             Page("#0000FF", "<script>if (!sessionStorage.seen) { sessionStorage.seen = 1;"
                             " addEventListener('load', () => setTimeout(() => location.href = '/b.html', 200)); }"
                             "</script>"));
  server.Add("/b.html", "text/html", Page("#FFFF00"));
  ProgramFolder program;
  program.WriteConfig(server.Url("/home.html"), kTitle);
  WriteFile(program.data("gamefavorites.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>钥匙游戏</txt>"
            "<url>http://127.0.0.1:1/kept.html</url></item></games>\n");
  TempDir files;
  WriteFile(files / "red.swf", MakeSwf(0xCC, 0x22, 0x22, 400, 300));

  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {server.Url("/a.html"), (files / "red.swf").string()});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#CC2222", "keys-1-movie", &seen)) << seen;
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/b.html").empty(); }, 30s));
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  auto shows = [&](const char* colour, const char* shot) {
    std::string s;
    bool ok = GameAreaShows(win, colour, shot, &s);
    EXPECT_TRUE(ok) << shot << ": " << s;
    return ok;
  };
  auto area = [&] { return PixelAt(Screenshot("keys-look"), g.x + 500, g.y + 250); };

  // Tabs in order: home, the page, the movie (active).
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  ASSERT_TRUE(shows("#FFFF00", "keys-2-previous-tab"));
  ASSERT_TRUE(TypeKeys("alt+Left"));
  ASSERT_TRUE(shows("#0000FF", "keys-3-back"));
  ASSERT_TRUE(TypeKeys("alt+Right"));
  ASSERT_TRUE(shows("#FFFF00", "keys-4-forward"));
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  ASSERT_TRUE(shows("#CC2222", "keys-5-next-tab"));
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  ASSERT_TRUE(shows("#00AA00", "keys-6-round-to-home"));
  // The home tab stays.
  ASSERT_TRUE(TypeKeys("ctrl+w"));
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(area(), "#00AA00");
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  ASSERT_TRUE(shows("#CC2222", "keys-7-last-tab"));
  ASSERT_TRUE(TypeKeys("ctrl+w"));
  ASSERT_TRUE(WaitUntil([&] { return area() != "#CC2222"; }, 20s)) << "the movie's tab did not close";
  // Now home and the page are left: two steps come round again.
  const std::string before = area();
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  ASSERT_TRUE(WaitUntil([&] { return area() != before; }, 20s));
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  ASSERT_TRUE(WaitUntil([&] { return area() == before; }, 20s));

  ASSERT_TRUE(TypeKeys("F11"));
  ASSERT_TRUE(WaitUntil([&] { return GeometryOf(win).width == 1280 && GeometryOf(win).height == 1024; }, 20s))
      << GeometryOf(win).width << "x" << GeometryOf(win).height;
  Screenshot("keys-8-full-screen");
  ASSERT_TRUE(TypeKeys("Escape"));
  ASSERT_TRUE(WaitUntil([&] { return GeometryOf(win).width == g.width && GeometryOf(win).height == g.height; }, 20s));

  // With the side list's menu open, none of them acts.
  auto remove = SideListMenuItem(bus, kTitle, win, "钥匙游戏", "删除");
  ASSERT_TRUE(remove) << "the side list menu did not open";
  const std::string under = area();
  for (const char* key : {"ctrl+Tab", "ctrl+w", "F11", "alt+Left"}) ASSERT_TRUE(TypeKeys(key));
  std::this_thread::sleep_for(1500ms);
  Screenshot("keys-9-menu-open");
  EXPECT_EQ(area(), under);
  EXPECT_EQ(GeometryOf(win).width, g.width);
  ASSERT_TRUE(TypeKeys("Escape"));
  // Closed again, the keys act again.
  ASSERT_TRUE(WaitUntil([&] { return !FindElement(bus, "", ElementBy::Text, "删除", 1s); }, 20s));
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  EXPECT_TRUE(WaitUntil([&] { return area() != under; }, 20s));
  EXPECT_TRUE(program.ListsGame("gamefavorites.xml", "钥匙游戏"));
}
