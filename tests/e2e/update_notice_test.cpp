// The update notice of the built program: the one check 8 s after start, the
// balloon above the update icon, the update link, and closing the window
// while the check is still waiting for its answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ProgramFolder.h"
#include "tests/e2e/WindowClose.h"
#include "tests/support/HttpServer.h"
#include "tests/support/RecordingBrowser.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Where the design puts the update icon and link in the window, and the
// balloon's size.
constexpr int kIconX = 196, kLinkX = 213, kBarHeight = 20, kHintW = 181, kHintH = 72;

void WriteConfig(ProgramFolder& program, const std::string& updatePath, const std::string& checkURL) {
  WriteFile(program.data("Config.dat"), "[System]\nSoftName=OrvixUpdate\nUpdatePath=" + updatePath +
                                            "\nHomePage=\nReportURL=about:blank\nCheckURL=" + checkURL +
                                            "\n");
}

bool Click(const WindowGeometry& g, int x, int y) {
  return Run({"xdotool", "mousemove", "--sync", std::to_string(g.x + x), std::to_string(g.y + y), "sleep",
              "0.3", "click", "1"})
             .status == 0;
}

// A point well inside the balloon, in window coordinates.
std::pair<int, int> InBalloon(const WindowGeometry& g) {
  return {kIconX + 170, g.height - kBarHeight - kHintH + 30};
}

// Screenshots, taken until the balloon shows (or, `shown` false, until it
// does not); the last one, or "" when that did not come within `timeout`.
std::string ShotWhenBalloon(const WindowGeometry& g, const std::string& name, bool shown,
                            std::chrono::seconds timeout) {
  auto [bx, by] = InBalloon(g);
  std::string shot;
  bool seen = WaitUntil(
      [&] {
        shot = Screenshot(name);
        return (PixelAt(shot, g.x + bx, g.y + by) == "#FFFFE1") == shown;
      },
      timeout);
  return seen ? shot : "";
}

}  // namespace

TEST(UpdateNotice, BalloonShowsAboveTheUpdateIconAndItsClickOpensNothing) {
  RecordingBrowser browser;
  HttpServer server;
  server.Add("/check", "text/plain", "Notice\nCurrentVersion=99.0.0.0;\n");
  ProgramFolder program;
  WriteConfig(program, server.Url("/update.html"), server.Url("/check"));
  auto start = Clock::now();
  program.Start();
  unsigned long win = WaitForWindow("OrvixUpdate", 30s);
  ASSERT_NE(win, 0u) << program.Stderr();

  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/check").empty(); }, 60s)) << program.Stderr();
  EXPECT_GE(Clock::now() - start, 8s);
  auto request = server.Requests("/check")[0];
  EXPECT_EQ(request.target.substr(0, request.target.find("&MAC=")),
            std::string("/check?var=") + ORVIX_VERSION);

  WindowGeometry g = GeometryOf(win);
  auto [bx, by] = InBalloon(g);
  const std::string shot = ShotWhenBalloon(g, "update-balloon-in-program", true, 20s);
  ASSERT_NE(shot, "") << "no balloon above the update icon";
  // Its left edge is the icon's, its tail ends on the status bar's top.
  const int top = g.height - kBarHeight - kHintH;
  EXPECT_NE(PixelAt(shot, g.x + kIconX - 2, g.y + top + 30), "#FFFFE1");
  EXPECT_EQ(PixelAt(shot, g.x + kIconX + 3, g.y + top + 30), "#FFFFE1");
  EXPECT_EQ(PixelAt(shot, g.x + kIconX + kHintW - 3, g.y + top + 30), "#FFFFE1");
  EXPECT_NE(PixelAt(shot, g.x + kIconX + kHintW + 2, g.y + top + 30), "#FFFFE1");

  ASSERT_TRUE(Click(g, bx, by));
  ASSERT_NE(ShotWhenBalloon(g, "update-balloon-clicked", false, 10s), "");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(browser.Launches(), "") << "the balloon's click started a browser";
  EXPECT_EQ(server.Requests("/update.html").size(), 0u);
  EXPECT_EQ(server.Requests("/check").size(), 1u);
}

TEST(UpdateNotice, UpdateLinkOpensTheUpdatePageAndStartsNoCheck) {
  RecordingBrowser browser;
  HttpServer server;
  server.Add("/check", "text/plain", "CurrentVersion=" + std::string(ORVIX_VERSION) + ";");
  ProgramFolder program;
  const std::string page = server.Url("/update.html?from=orvix");
  WriteConfig(program, page, server.Url("/check"));
  auto start = Clock::now();
  program.Start();
  unsigned long win = WaitForWindow("OrvixUpdate", 30s);
  ASSERT_NE(win, 0u) << program.Stderr();
  WindowGeometry g = GeometryOf(win);

  const std::string once = "argc=1\narg=" + page + "\n";
  ASSERT_TRUE(Click(g, kLinkX + 20, g.height - 10));
  ASSERT_TRUE(WaitUntil([&] { return browser.Launches() == once; }, 10s)) << browser.Launches();
  ASSERT_TRUE(Click(g, kIconX + 7, g.height - 10));
  ASSERT_TRUE(WaitUntil([&] { return browser.Launches() == once + once; }, 10s)) << browser.Launches();

  // The clicks started no check: the one check of the run comes with the
  // timer, and no other follows.
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/check").empty(); }, 60s));
  while (Clock::now() - start < 14s) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.Requests("/check").size(), 1u);
  EXPECT_TRUE(server.Requests("/update.html").empty()) << "the program fetched the page itself";
}

TEST(UpdateNotice, EmptyUpdatePathStartsTheBrowserWithoutAnAddress) {
  RecordingBrowser browser;
  ProgramFolder program;
  WriteConfig(program, "", "");
  program.Start();
  unsigned long win = WaitForWindow("OrvixUpdate", 30s);
  ASSERT_NE(win, 0u) << program.Stderr();
  WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(Click(g, kLinkX + 20, g.height - 10));
  ASSERT_TRUE(WaitUntil([&] { return browser.Launches() == "argc=0\n"; }, 10s)) << browser.Launches();
}

TEST(UpdateNotice, ClosingWhileTheCheckWaitsForItsAnswerEndsAtOnce) {
  HttpServer server;
  server.Stall("/check");  // accepts and never answers
  ProgramFolder program;
  WriteConfig(program, "", server.Url("/check"));
  program.Start();
  unsigned long win = WaitForWindow("OrvixUpdate", 30s);
  ASSERT_NE(win, 0u) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/check").empty(); }, 60s)) << program.Stderr();
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(program.process()->running());

  auto closed = Clock::now();
  ASSERT_TRUE(RequestWindowClose(win));
  auto status = program.process()->wait(10s);
  ASSERT_TRUE(status.has_value()) << "still running 10 s after its window was closed";
  EXPECT_EQ(*status, 0) << program.Stderr();
  EXPECT_LT(Clock::now() - closed, 10s);
  EXPECT_EQ(program.Stderr().find("CRITICAL"), std::string::npos) << program.Stderr();
}

TEST(UpdateNotice, TheSideListIsStillPaintedWhenTheBalloonHasGone) {
  HttpServer server;
  server.Add("/check", "text/plain", "CurrentVersion=99.0.0.0;");
  ProgramFolder program;
  WriteConfig(program, "", server.Url("/check"));
  program.Start();
  unsigned long win = WaitForWindow("OrvixUpdate", 30s);
  ASSERT_NE(win, 0u) << program.Stderr();
  WindowGeometry g = GeometryOf(win);
  // Points of the side list: its headings, their lists and the space below.
  std::vector<std::pair<int, int>> points;
  for (int y = 6; y < g.height - kBarHeight - 10; y += 37)
    for (int x : {8, 60, 150}) points.emplace_back(g.x + x, g.y + y);
  auto sideList = [&](const std::string& shot) {
    std::string out;
    for (auto [x, y] : points) out += PixelAt(shot, x, y) + " ";
    return out;
  };
  const std::string shown = ShotWhenBalloon(g, "side-list-under-the-balloon", true, 60s);
  ASSERT_NE(shown, "") << "the balloon never showed";
  // The favourites' heading is drawn, not the bare window colour.
  ASSERT_NE(PixelAt(shown, points[0].first, points[0].second), "#D3C6E1") << shown;
  // It goes by itself; the side list looks as it did while it showed.
  ASSERT_NE(ShotWhenBalloon(g, "side-list-after-the-balloon", false, 20s), "");
  std::this_thread::sleep_for(1s);
  const std::string gone = Screenshot("side-list-after-the-balloon");
  EXPECT_EQ(sideList(gone), sideList(shown)) << gone;
}
