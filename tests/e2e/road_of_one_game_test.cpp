// The road of one game, as a user lives it: from a link on the home page to
// the game played offline from the side list, then removed; the window hidden
// with the boss key, brought back from the tray and closed from its menu.
// Driven only from outside: pointer and keys through xdotool, elements found
// on the accessibility bus, screenshots and the files the program writes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "library/GameList.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/KeptGames.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/PulseServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kTitle = "OrvixRoad";
const std::string kGame = "星际小游戏";

}  // namespace

TEST(RoadOfOneGame, FromALinkToOfflinePlayAndBack) {
  ScopedWindowManager wm;
  ScopedTrayer trayer;
  PulseServer sound;
  HttpServer server;
  const std::string port = std::to_string(server.port());
  server.Add("/portal.html", "text/html",
             "<html><head><meta charset='utf-8'><title>游戏门户</title></head><body style='font-size:24px'>"
             "<a href='/game.html' target='_blank'>开始游戏</a> <a href='/about.html'>游戏介绍</a></body></html>");
  server.Add("/about.html", "text/html",
             "<html><head><meta charset='utf-8'><title>about</title></head><body>" + std::string(4096, ' ') +
                 "关于本站</body></html>");
  server.Hold("/about.html", 64);
  server.Add("/game.html", "text/html",
             "<html><head><meta charset='utf-8'><title>game page</title><script>var n = '" + kGame +
                 "'; var f = ':" + port + "/movie.swf';</script></head><body style='margin:0'>"
                 "<embed name='movie' src='/movie.swf' width='400' height='300'></body></html>");
  const std::string movie = MakeSwf(0x33, 0x66, 0xCC, 400, 300);
  server.Add("/movie.swf", "application/x-shockwave-flash", movie);

  ProgramFolder program;
  program.WriteConfig(server.Url("/portal.html"), kTitle);
  ScopedAccessibilityBus bus;
  ProcessOptions o = bus.Options();
  o.workingDir = program.dir().string();
  o.stderrFile = (program.dir() / "stderr.txt").string();
  Process orvix({(program.dir() / "orvix").string()}, o);
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/portal.html").empty(); }, 60s));
  Screenshot("road-1-home");

  // 1. The header follows the tab: back, forward and stop show only while
  // they can act. One look each: a hidden button has no area on the screen.
  auto showing = [&](const char* id) { return FindElement(bus, kTitle, ElementBy::Id, id, 0s).has_value(); };
  auto inStep = [&](bool back, bool forward, bool stop) {
    return WaitUntil(
        [&] { return showing("Back") == back && showing("Forward") == forward && showing("Stop") == stop; }, 30s);
  };
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Refresh", 60s)) << "the header is not on the bus";
  EXPECT_TRUE(inStep(false, false, false)) << "home page";
  auto about = FindElement(bus, kTitle, ElementBy::Text, "游戏介绍", 60s);
  ASSERT_TRUE(about) << program.Stderr();
  ASSERT_TRUE(ClickAt(*about));
  EXPECT_TRUE(inStep(false, false, true)) << "while a page loads";
  Screenshot("road-1-loading");
  server.Release("/about.html");
  EXPECT_TRUE(inStep(true, false, false)) << "after the page loaded";
  auto back = FindElement(bus, kTitle, ElementBy::Id, "Back");
  ASSERT_TRUE(back);
  ASSERT_TRUE(ClickAt(*back));
  EXPECT_TRUE(inStep(false, true, false)) << "back on the home page";

  // The link opens the game in a new active tab named after the game.
  auto link = FindElement(bus, kTitle, ElementBy::Text, "开始游戏", 60s);
  ASSERT_TRUE(link) << program.Stderr();
  ASSERT_TRUE(ClickAt(*link));
  bool named = FindElement(bus, kTitle, ElementBy::Text, kGame, 60s).has_value();
  Screenshot("road-1-game-tab");
  ASSERT_TRUE(named) << "no tab named after the game";
  EXPECT_TRUE(inStep(false, false, false)) << "the new tab has no history";

  // 2. Once Ruffle has the movie, the live download button shows; clicking it
  // downloads the movie and lists the game.
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 90s);
  Screenshot("road-2-game");
  ASSERT_TRUE(download) << "the download button never came alive; movie asked "
                        << server.Requests("/movie.swf").size() << " times\n"
                        << program.Stderr();
  // The movie's second fetch (the download) is held back half-way, so that
  // the progress dialog stays up until it is let go.
  server.Hold("/movie.swf", movie.size() / 2);
  ASSERT_TRUE(ClickAt(*download));
  bool progress = FindElement(bus, kTitle, ElementBy::Text, "正在下载：" + kGame, 30s).has_value();
  Screenshot("road-2-progress");
  server.Release("/movie.swf");
  EXPECT_TRUE(progress) << "no progress dialog";
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(WaitUntil(
      [&] {
        try {
          return TGameList::Load(program.data("gamelocal.xml").string()).FindTitle(kGame).has_value();
        } catch (const std::exception&) {
          return false;
        }
      },
      20s))
      << ReadFile(program.data("gamelocal.xml"));
  // The movie, and beside it what its player had from the page: the page's
  // folder as its base.
  const std::string stored = KeptMovieWithBase(program, server.Url("/"));
  EXPECT_TRUE(std::regex_match(stored, std::regex(R"(\d{14}\.swf)"))) << stored;
  EXPECT_EQ(ReadFile(program.data("Flash") / stored), movie);
  const bool listed = SideListEntry(bus, kTitle, win, kGame).has_value();
  Screenshot("road-2-listed");
  ASSERT_TRUE(listed) << "the side list does not show the downloaded game";

  // 3. Collect: once collected, a second time refused; the file unchanged.
  auto collect = FindElement(bus, kTitle, ElementBy::Id, "Collect");
  ASSERT_TRUE(collect);
  ASSERT_TRUE(ClickAt(*collect));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏收藏成功！"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        try {
          // A favourite is the page's address under its document title.
          auto list = TGameList::Load(program.data("gamefavorites.xml").string());
          auto at = list.FindAddress(server.Url("/game.html"));
          return at && list.Title(*at) == "game page";
        } catch (const std::exception&) {
          return false;
        }
      },
      20s));
  const std::string favourites = ReadFile(program.data("gamefavorites.xml"));
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(ClickAt(*collect));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏已经收藏！"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ReadFile(program.data("gamefavorites.xml")), favourites);

  // 4. The downloaded game plays from the side list in a tab of its own.
  std::optional<ScreenPoint> entry = SideListEntry(bus, kTitle, win, kGame);
  ASSERT_TRUE(entry);
  ASSERT_TRUE(ClickAt(*entry));
  std::this_thread::sleep_for(1s);
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#3366CC", "road-4-offline-play", &seen))
      << "the player tab does not show the movie's colour (" << seen << ")";

  // 5. Right click, "删除": the entry and the movie are gone.
  auto remove = SideListMenuItem(bus, kTitle, win, kGame, "删除");
  ASSERT_TRUE(remove) << "the side list menu did not open";
  ASSERT_TRUE(ClickAt(*remove));
  ASSERT_TRUE(WaitUntil([&] { return program.Movies().empty(); }, 20s));
  EXPECT_FALSE(TGameList::Load(program.data("gamelocal.xml").string()).FindTitle(kGame).has_value());
  Screenshot("road-5-removed");

  // 6. The boss key hides, the tray brings the window back, its menu closes
  // the program; nothing was logged on the way.
  ASSERT_EQ(::Run({"xdotool", "keydown", "ctrl+b"}).status, 0);
  ASSERT_EQ(::Run({"xdotool", "keyup", "b"}).status, 0);
  ASSERT_EQ(::Run({"xdotool", "keyup", "ctrl"}).status, 0);
  ASSERT_TRUE(WaitUntil([&] { return !Viewable(win); }, 10s));
  ASSERT_TRUE(ClickTrayIcon(1));
  ASSERT_TRUE(WaitUntil([&] { return Viewable(win); }, 10s));
  Screenshot("road-6-back");
  ASSERT_TRUE(ClickTrayIcon(3));
  auto close = FindElement(bus, "", ElementBy::Text, "关闭", 20s);
  ASSERT_TRUE(close) << "the tray menu did not open";
  ASSERT_TRUE(ClickAt(*close));
  auto status = orvix.wait(20s);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
}

// A site that keeps its movie to its own pages and to the session it opened
// with them: the movie plays there, a refused download is told by name and
// leaves nothing, and once the site gives it, the game is kept and plays
// from the side list.
TEST(RoadOfOneGame, AMovieTheSiteKeepsToItsOwnPages) {
  ScopedWindowManager wm;
  HttpServer server;
  const std::string game = "守门的游戏";
  const std::string page = server.Url("/kept/game.html");
  server.Add("/portal.html", "text/html",
             "<html><head><meta charset='utf-8'><title>游戏门户</title></head><body style='font-size:24px'>"
             "<a href='/kept/game.html' target='_blank'>开始游戏</a></body></html>");
  server.Add("/kept/game.html", "text/html",
             "<html><head><meta charset='utf-8'><title>kept game</title><script>var n = '" + game +
                 "'; var f = ':" + std::to_string(server.port()) +
                 "/kept/movie.swf';</script></head><body style='margin:0'>"
                 "<embed name='movie' src='/kept/movie.swf' width='400' height='300'></body></html>",
             {{"Set-Cookie", "sid=k33p; HttpOnly; Path=/"}});
  const std::string movie = MakeSwf(0xCC, 0x33, 0x66, 400, 300);
  server.Add("/kept/movie.swf", "application/x-shockwave-flash", movie);
  std::atomic<bool> giving{true};
  server.Guard("/kept/movie.swf", [&](const HttpServer::Request& r) {
    return giving && r.Header("Referer") == page && r.Header("Cookie").find("sid=k33p") != std::string::npos;
  });

  ProgramFolder program;
  program.WriteConfig(server.Url("/portal.html"), kTitle);
  ScopedAccessibilityBus bus;
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  auto link = FindElement(bus, kTitle, ElementBy::Text, "开始游戏", 60s);
  ASSERT_TRUE(link) << program.Stderr();
  ASSERT_TRUE(ClickAt(*link));

  // The movie plays on its page and the download button comes alive.
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 90s);
  ASSERT_TRUE(download) << "the download button never came alive";
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#CC3366", "kept-1-online", &seen))
      << "the game page does not show the movie (" << seen << ")";
  const std::string lists = ReadFile(program.data("gamelocal.xml"));

  // The site refuses now: the user is told which game and why.
  giving = false;
  ASSERT_TRUE(ClickAt(*download));
  const std::string refused = "游戏“" + game + "”下载失败：服务器拒绝提供影片（HTTP 403）。";
  bool told = FindElement(bus, kTitle, ElementBy::Text, refused, 30s).has_value();
  Screenshot("kept-2-refused");
  ASSERT_TRUE(told) << program.Stderr();
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, refused));
  EXPECT_TRUE(program.Movies().empty());
  EXPECT_EQ(ReadFile(program.data("gamelocal.xml")), lists);

  // It gives the movie again, to its own page's request only.
  giving = true;
  const std::size_t asked = server.Requests("/kept/movie.swf").size();
  ASSERT_TRUE(ClickAt(*download));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_EQ(server.Requests("/kept/movie.swf").size(), asked + 1);
  EXPECT_EQ(ReadFile(program.data("Flash") / KeptMovieWithBase(program, server.Url("/kept/"))), movie);

  // And the kept game plays from the side list.
  std::optional<ScreenPoint> entry = SideListEntry(bus, kTitle, win, game);
  ASSERT_TRUE(entry) << "the side list does not show the kept game";
  ASSERT_TRUE(ClickAt(*entry));
  ASSERT_TRUE(GameAreaShows(win, "#CC3366", "kept-3-offline", &seen))
      << "the player tab does not show the kept movie (" << seen << ")";
  // Played from the movies folder: the site was not asked again.
  EXPECT_EQ(server.Requests("/kept/movie.swf").size(), asked + 1);
  EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
}
