// The program starts in a fresh program folder and shows its home page.
#include <gtest/gtest.h>

#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"

TEST(HomeTab, ShowsTheHomePageBesideSideListHeaderAndStatusBar) {
  HttpServer server;
  // A page in one strong colour, so the screenshot shows where the tab is;
  // it reports having loaded by fetching /loaded.
  server.Add("/home.html", "text/html",
             "<html><head><title>Portal</title></head><body style='background:#00ff00;margin:0'>"
             "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>");
  server.Add("/loaded", "text/plain", "ok");
  ProgramFolder program;
  program.WriteConfig(server.Url("/home.html"), "OrvixE2E");
  program.Start();

  unsigned long win = WaitForWindow("OrvixE2E", std::chrono::seconds(30));
  ASSERT_NE(win, 0u) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/loaded").empty(); }, std::chrono::seconds(60)))
      << program.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // let the last frame paint
  std::string shot = Screenshot("home-tab");
  WindowGeometry g = GeometryOf(win);
  ASSERT_EQ(g.width, 960);
  ASSERT_EQ(g.height, 680);

  auto at = [&](int x, int y) { return PixelAt(shot, g.x + x, g.y + y); };
  // The fold bar is the 10-pixel strip right of the 170-pixel side list;
  // its button sits in the middle, so look above it.
  EXPECT_EQ(at(175, 100), "#7260B1");
  // The home tab fills the area right of the fold bar, under the header and tabs.
  EXPECT_EQ(at(600, 400), "#00FF00");
  // The side list and header show their pages, not the home page.
  EXPECT_NE(at(85, 300), "#00FF00");
  EXPECT_NE(at(600, 15), "#00FF00");
  // The status bar runs along the bottom, below everything else.
  EXPECT_NE(at(480, 670), "#00FF00");
  EXPECT_NE(at(480, 670), "#7260B1");

  // The header and the side list share one web process; the home page, web
  // content, has one of its own.
  std::vector<pid_t> webProcesses;
  for (const ProcessInfo& p : Descendants(program.process()->pid()))
    if (p.name.rfind("WebKitWebProces", 0) == 0) webProcesses.push_back(p.pid);
  EXPECT_EQ(webProcesses.size(), 2u);
  program.Stop();
}
