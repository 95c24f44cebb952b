// The game's movie alone on the whole screen: F11 in a tab that plays a
// game (a game in a frame takes the screen with its frame), and a movie's
// own request, all given back by F11 or Esc to the window as it was, its
// tabs and header included.
#include <gtest/gtest.h>

#include "tests/e2e/DesktopStart.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/SwfMovie.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;

namespace {
const char* const kTitle = "OrvixFullScreen";
// The tests' screen (tests/support/Display.cpp), and movies of its shape, so
// that a movie on the whole screen leaves no bars beside it.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024, kMovieWidth = 500, kMovieHeight = 400;

// Whether the corners and the middle of the screen all come to show
// `colour`: the movie fills the screen and nothing of the window is left.
bool ScreenShows(const std::string& colour, const std::string& shot, std::string* seen) {
  const std::pair<int, int> points[] = {{0, 0},
                                        {kScreenWidth - 1, 0},
                                        {0, kScreenHeight - 1},
                                        {kScreenWidth - 1, kScreenHeight - 1},
                                        {kScreenWidth / 2, kScreenHeight / 2}};
  return WaitUntil(
      [&] {
        const std::string png = Screenshot(shot);
        for (auto [x, y] : points) {
          *seen = std::to_string(x) + "," + std::to_string(y) + ": " + PixelAt(png, x, y);
          if (PixelAt(png, x, y) != colour) return false;
        }
        return true;
      },
      60s);
}

// The window as it was: its place and size, its header and its tab row.
void ExpectWindowBack(const ScopedAccessibilityBus& bus, unsigned long win, const WindowGeometry& before,
                      const std::string& tab, const std::string& shot) {
  EXPECT_TRUE(WaitUntil(
      [&] {
        const WindowGeometry now = GeometryOf(win);
        return now.x == before.x && now.y == before.y && now.width == before.width && now.height == before.height;
      },
      30s))
      << shot;
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Text, tab, 30s)) << shot << ": the tab row did not come back";
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Collect", 30s)) << shot << ": the header did not come back";
  Screenshot(shot);
}
}  // namespace

TEST(MovieFullScreen, F11ShowsThePlayingMovieAloneAndF11OrEscGivesTheWindowBack) {
  ScopedWindowManager wm;
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  WriteFile(files / "teal.swf", MakeSwf(0x11, 0x99, 0x88, kMovieWidth, kMovieHeight));
  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {(files / "teal.swf").string()});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#119988", "full-screen-1-playing", &seen)) << seen << program.Stderr();
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));

  ASSERT_TRUE(TypeKeys("F11"));
  EXPECT_TRUE(ScreenShows("#119988", "full-screen-2-f11", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("Escape"));
  ExpectWindowBack(bus, win, g, "teal", "full-screen-3-escape");
  EXPECT_TRUE(GameAreaShows(win, "#119988", "full-screen-4-in-its-tab", &seen)) << seen;

  ASSERT_TRUE(TypeKeys("F11"));
  EXPECT_TRUE(ScreenShows("#119988", "full-screen-5-f11-again", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("F11"));
  ExpectWindowBack(bus, win, g, "teal", "full-screen-6-f11");

  // Elsewhere F11 is the window's full screen, with all its parts.
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "address", 30s));
  ASSERT_TRUE(TypeKeys("F11"));
  EXPECT_TRUE(WaitUntil([&] { return GeometryOf(win).width == kScreenWidth; }, 30s));
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Collect", 30s)) << "the header went in the window's full screen";
  ASSERT_TRUE(TypeKeys("Escape"));
  EXPECT_TRUE(WaitUntil([&] { return GeometryOf(win).width == g.width; }, 30s));
  EXPECT_TRUE(!std::filesystem::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
}

TEST(MovieFullScreen, AGameInAFrameAndAMoviesOwnRequestTakeTheWholeScreenTheSameWay) {
  ScopedWindowManager wm;
  HttpServer server;
  // A click on the movie asks for the full screen, as a game's button does.
  SwfMovie movie(8, kMovieWidth, kMovieHeight);
  using namespace avm1;
  movie.FileAttributes()
      .Background({0xDD, 0x77, 0x11})
      .Actions(SetMember(Var("_root"), "onMouseDown",
                         Function({}, SetMember(Var("Stage"), "displayState", Str("fullScreen")))) +
               Stop())
      .ShowFrame();
  server.Add("/button.swf", "application/x-shockwave-flash", movie.Bytes());
  // The page lets its movie take the screen, as Flash pages said.
  server.Add("/game.html", "text/html",
             "<html><head><title>button game</title><style>html, body { margin: 0; height: 100%; }</style></head>"
             "<body><embed src='/button.swf' allowfullscreen='true' style='width: 100%; height: 100%'></body>"
             "</html>");
  server.Add("/plum.swf", "application/x-shockwave-flash", MakeSwf(0x88, 0x33, 0x66, kMovieWidth, kMovieHeight));
  server.Add("/plum.html", "text/html",
             "<html><head><style>html, body { margin: 0; height: 100%; }</style></head>"
             "<body><embed src='/plum.swf' style='width: 100%; height: 100%'></body></html>");
  server.Add("/framed.html", "text/html",
             "<html><head><title>framed game</title><style>html, body { margin: 0; height: 100%; }</style></head>"
             "<body><iframe src='/plum.html' style='border: 0; width: 100%; height: 100%'></iframe></body></html>");
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {server.Url("/game.html"), server.Url("/framed.html")});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;

  // The game in its frame: F11 gives the frame the screen.
  ASSERT_TRUE(GameAreaShows(win, "#883366", "framed-1-playing", &seen)) << seen << program.Stderr();
  ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 60s)) << "the framed game was not found";
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("F11"));
  EXPECT_TRUE(ScreenShows("#883366", "framed-2-full-screen", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("Escape"));
  ExpectWindowBack(bus, win, g, "framed game", "framed-3-escape");

  // The movie's own request.
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  ASSERT_TRUE(GameAreaShows(win, "#DD7711", "own-request-1-playing", &seen)) << seen << program.Stderr();
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  EXPECT_TRUE(ScreenShows("#DD7711", "own-request-2-full-screen", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("Escape"));
  ExpectWindowBack(bus, win, g, "button game", "own-request-3-escape");
}
