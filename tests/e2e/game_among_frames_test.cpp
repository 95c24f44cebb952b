// A game page as real sites build it: an advertising frame of another origin
// comes in once the movie plays, and an in-page link moves to an anchor. The
// tab keeps the game's name and its live download, and the game is kept and
// played from the side list.
#include <gtest/gtest.h>

#include <thread>

#include "tests/e2e/FindElement.h"
#include "tests/e2e/KeptGames.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;

namespace {

const char* const kTitle = "OrvixFrames";
const std::string kGame = "框架里的游戏";

}  // namespace

TEST(GameAmongFrames, ALateAdFrameAndAnAnchorLeaveTheGameReadyToKeep) {
  ScopedWindowManager wm;
  HttpServer server;
  const std::string port = std::to_string(server.port());
  // The ad comes from `localhost`, another origin than the page's 127.0.0.1,
  // once the page has seen its movie load.
  server.Add("/game.html", "text/html",
             "<html><head><meta charset='utf-8'><title>game page</title><script>var n = '" + kGame +
                 "'; var f = ':" + port + "/movie.swf'; var ad = false;"
                 " document.addEventListener('loadeddata', function () { if (ad) return; ad = true;"
                 "  setTimeout(function () { var i = document.createElement('iframe');"
                 "   i.src = 'http://localhost:" + port + "/ad.html'; i.width = 300; i.height = 60;"
                 "   document.body.appendChild(i); }, 500); }, true);"
                 " addEventListener('hashchange', function () {"
                 "  document.getElementById('rules').textContent = '规则：方向键移动'; });"
                 "</script></head><body style='margin:0;font-size:24px'>"
                 "<embed name='movie' src='/movie.swf' width='400' height='300'>"
                 "<p><a href='#rules'>游戏规则</a></p><p id='rules'></p></body></html>");
  server.Add("/ad.html", "text/html",
             "<html><head><meta charset='utf-8'><title>广告</title></head><body>广告位</body></html>");
  const std::string movie = MakeSwf(0x33, 0x99, 0x33, 400, 300);
  server.Add("/movie.swf", "application/x-shockwave-flash", movie);

  ProgramFolder program;
  program.WriteConfig(server.Url("/game.html"), kTitle);
  ScopedAccessibilityBus bus;
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();

  // The movie plays, the download lights; then the ad frame comes, and once
  // it has loaded the tab is named after the game again, not after the ad.
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 90s)) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/ad.html").empty(); }, 30s)) << "no ad frame";
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Text, "广告位", 30s)) << "the ad frame did not show";
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Text, kGame, 30s)) << "the tab lost the game's name to the ad";
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 30s));
  auto link = FindElement(bus, kTitle, ElementBy::Text, "游戏规则", 30s);
  ASSERT_TRUE(link);
  std::string shot = Screenshot("frames-1-game-and-ad");
  // The movie fills the page's top left, above the link.
  EXPECT_EQ(PixelAt(shot, link->x, link->y - 120), "#339933") << "the movie does not play";

  // The in-page link moves to its anchor; the tab keeps the game.
  ASSERT_TRUE(ClickAt(*link));
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Text, "规则：方向键移动", 30s)) << "the anchor was not followed";
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Text, kGame, 30s)) << "the tab lost the game's name to the anchor";
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 30s);
  ASSERT_TRUE(download) << "the download went dark after the anchor";
  Screenshot("frames-2-anchor");

  // The download keeps the game; it plays from the side list.
  ASSERT_TRUE(ClickAt(*download));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return program.ListsGame("gamelocal.xml", kGame); }, 20s));
  EXPECT_EQ(ReadFile(program.data("Flash") / KeptMovieWithBase(program, server.Url("/"))), movie);
  std::optional<ScreenPoint> entry = SideListEntry(bus, kTitle, win, kGame);
  ASSERT_TRUE(entry) << "the side list does not show the game";
  ASSERT_TRUE(ClickAt(*entry));
  std::string seen;
  EXPECT_TRUE(GameAreaShows(win, "#339933", "frames-3-offline-play", &seen))
      << "the player tab does not show the movie's colour (" << seen << ")";
}
