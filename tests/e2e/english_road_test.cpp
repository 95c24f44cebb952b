// The road of a game under an English desktop (LANG=en_US.UTF-8, a locale
// this machine need not have installed): every text the user meets on the
// way, in the header, the side list, the status bar, the dialogs and the
// menus, is found on the accessibility bus by its English name.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/GameList.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
const char* const kTitle = "OrvixEnglish";
const std::string kGame = "Star Pilot";
}  // namespace

TEST(EnglishRoad, AGameFromItsPageToTheSideListAndTheTrayInEnglish) {
  ScopedWindowManager wm;
  ScopedTrayer trayer;
  HttpServer server;
  server.Add("/portal.html", "text/html",
             "<html><head><meta charset='utf-8'><title>Portal</title></head><body style='font-size:24px'>"
             "<a href='/game.html' target='_blank'>Play now</a></body></html>");
  server.Add("/game.html", "text/html",
             "<html><head><meta charset='utf-8'><title>game page</title><script>var n = '" + kGame +
                 "'; var f = ':" + std::to_string(server.port()) +
                 "/movie.swf';</script></head><body style='margin:0'>"
                 "<embed name='movie' src='/movie.swf' width='400' height='300'></body></html>");
  const std::string movie = MakeSwf(0x22, 0x88, 0x44, 400, 300);
  server.Add("/movie.swf", "application/x-shockwave-flash", movie);

  ProgramFolder program;
  program.WriteConfig(server.Url("/portal.html"), kTitle);
  ScopedAccessibilityBus bus;
  ProcessOptions o = bus.Options();
  o.env["LANG"] = "en_US.UTF-8";
  program.Start(o);
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  auto shows = [&](const std::string& text, std::chrono::seconds timeout = 30s) {
    return FindElement(bus, kTitle, ElementBy::Text, text, timeout).has_value();
  };

  // The main window at its minimum size: header, side list and status bar.
  ASSERT_EQ(::Run({"xdotool", "windowsize", "--sync", std::to_string(win), "800", "600"}).status, 0);
  ASSERT_TRUE(WaitUntil([&] { return GeometryOf(win).width == 800 && GeometryOf(win).height == 600; }, 10s));
  ASSERT_TRUE(shows("Play now", 60s)) << program.Stderr();
  for (const char* text : {"Hide list", "Reload", "Home", "Collect", "Download", "Boss key", "Favourite games",
                           "No favourite games yet", "Downloaded games", "No downloaded games yet",
                           "Check for updates", "Official website", "Feedback"})
    EXPECT_TRUE(shows(text)) << text;
  EXPECT_FALSE(shows("收藏", 0s));
  WindowScreenshot("english-main-window-start", win);

  // The game: its download, with the progress dialog and the message box.
  auto link = FindElement(bus, kTitle, ElementBy::Text, "Play now");
  ASSERT_TRUE(link);
  ASSERT_TRUE(ClickAt(*link));
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 90s);
  ASSERT_TRUE(download) << "the download button never came alive";
  server.Hold("/movie.swf", movie.size() / 2);
  ASSERT_TRUE(ClickAt(*download));
  const bool progress = shows("Downloading: " + kGame) && shows("Cancel", 5s);
  Screenshot("english-progress");
  server.Release("/movie.swf");
  EXPECT_TRUE(progress) << "no progress dialog in English";
  EXPECT_TRUE(shows("OK"));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "The game has been downloaded!")) << program.Stderr();
  ASSERT_TRUE(SideListEntry(bus, kTitle, win, kGame)) << "the side list does not show the downloaded game";
  // The window at 800 x 600 with the game playing and kept.
  WindowScreenshot("english-main-window", win);
  auto collect = FindElement(bus, kTitle, ElementBy::Text, "Collect");
  ASSERT_TRUE(collect);
  ASSERT_TRUE(ClickAt(*collect));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "The game has been added to your favourites!"));

  // The side list's menu deletes the game.
  auto remove = SideListMenuItem(bus, kTitle, win, kGame, "Delete");
  ASSERT_TRUE(remove) << "the side list menu did not open in English";
  ASSERT_TRUE(ClickAt(*remove));
  ASSERT_TRUE(WaitUntil([&] { return program.Movies().empty(); }, 20s));

  // The tray menu, in English, closes the program.
  ASSERT_TRUE(ClickTrayIcon(3));
  for (const char* text : {"Maximize", "Hide"})
    EXPECT_TRUE(FindElement(bus, "", ElementBy::Text, text, 20s)) << text;
  auto close = FindElement(bus, "", ElementBy::Text, "Close", 20s);
  Screenshot("english-tray-menu");
  ASSERT_TRUE(close) << "the tray menu did not open in English";
  ASSERT_TRUE(ClickAt(*close));
  ASSERT_TRUE(program.process()->wait(20s)) << "the program did not end";
  EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
}
