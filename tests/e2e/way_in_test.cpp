// The ways in that a newcomer looks for, driven with the real pointer and
// keys: an address typed on the start page or after Ctrl+L, a file chosen
// after Ctrl+O, each opened as the command line opens it and refused with
// the same words; and a playing game's movie alone on the whole screen.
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
const char* const kTitle = "OrvixWayIn";
const char* const kChooser = "打开 Flash 游戏";

// A game page whose movie fills it.
std::string GamePage(const std::string& movie) {
  return "<html><head><title>" + movie + "</title><style>html, body { margin: 0; height: 100%; }</style></head>"
         "<body><embed src='/" + movie + "' style='width: 100%; height: 100%'></body></html>";
}

// Answers the file chooser with `path`, typed into its location entry. The
// chooser takes a path in another folder than its own in two steps: the
// first Enter goes to the folder and picks the file, the next opens it.
bool ChooseInFileChooser(const ScopedAccessibilityBus& bus, const std::string& path) {
  if (!FindElement(bus, kChooser, ElementBy::Text, "取消", 30s)) return false;
  if (!TypeKeys("ctrl+l") || !TypeText(path)) return false;
  for (int i = 0; i < 2; ++i) {
    if (!TypeKeys("Return")) return false;
    if (WaitUntil([] { return VisibleWindowsNamed(kChooser).empty(); }, 10s)) return true;
  }
  return false;
}
}  // namespace

TEST(WayIn, AddressesTypedOnTheStartPageAndAfterCtrlLOpenAndPlayOrSayWhyNot) {
  ScopedWindowManager wm;
  HttpServer server;
  server.Add("/red.swf", "application/x-shockwave-flash", MakeSwf(0xCC, 0x22, 0x22, 400, 300));
  server.Add("/blue.swf", "application/x-shockwave-flash", MakeSwf(0x22, 0x44, 0xCC, 400, 300));
  server.Add("/red.html", "text/html", GamePage("red.swf"));
  server.Add("/blue.html", "text/html", GamePage("blue.swf"));
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  ScopedAccessibilityBus bus;
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;

  // On the start page: the field, typed into, and Enter.
  auto field = FindElement(bus, kTitle, ElementBy::Id, "address", 60s);
  ASSERT_TRUE(field) << "the start page has no address field";
  ASSERT_TRUE(ClickAt(*field));
  ASSERT_TRUE(TypeText(server.Url("/red.html")));
  ASSERT_TRUE(TypeKeys("Return"));
  ASSERT_TRUE(GameAreaShows(win, "#CC2222", "way-in-1-start-page-address", &seen)) << seen << program.Stderr();

  // Ctrl+L in the game's tab, then the address and Enter: a new tab.
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+l"));
  ASSERT_TRUE(TypeText(server.Url("/blue.html")));
  Screenshot("way-in-2-ctrl-l");
  ASSERT_TRUE(TypeKeys("Return"));
  ASSERT_TRUE(GameAreaShows(win, "#2244CC", "way-in-3-ctrl-l-address", &seen)) << seen << program.Stderr();
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  EXPECT_TRUE(GameAreaShows(win, "#CC2222", "way-in-4-first-game-kept-its-tab", &seen)) << seen;

  // Esc leaves the entry and opens nothing.
  ASSERT_TRUE(TypeKeys("ctrl+l"));
  ASSERT_TRUE(TypeText(server.Url("/blue.html")));
  ASSERT_TRUE(TypeKeys("Escape"));
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  EXPECT_TRUE(GameAreaShows(win, "#2244CC", "way-in-5-escape", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("ctrl+Tab"));
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Id, "address", 30s)) << "a tab opened after Esc";
  EXPECT_EQ(server.Requests("/blue.html").size(), 1u);

  // What the command line refuses is refused in the same words.
  ASSERT_TRUE(TypeKeys("ctrl+l"));
  ASSERT_TRUE(TypeText("javascript:alert(1)"));
  ASSERT_TRUE(TypeKeys("Return"));
  EXPECT_TRUE(AnswerMessageBox(bus, kTitle, win,
                               "无法打开“javascript:alert(1)”：只能打开 http 或 https 网页地址和本地的 Flash 游戏文件（.swf）。"))
      << program.Stderr();
  field = FindElement(bus, kTitle, ElementBy::Id, "address", 30s);
  ASSERT_TRUE(field);
  ASSERT_TRUE(ClickAt(*field));
  ASSERT_TRUE(TypeKeys("ctrl+a"));
  ASSERT_TRUE(TypeText("nothing-here.swf"));
  ASSERT_TRUE(TypeKeys("Return"));
  EXPECT_TRUE(AnswerMessageBox(bus, kTitle, win, "找不到文件“nothing-here.swf”。")) << program.Stderr();
  Screenshot("way-in-6-refused");
}

TEST(WayIn, CtrlOAndTheStartPagesButtonOpenAMovieFileOrSayWhyNot) {
  ScopedWindowManager wm;
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  WriteFile(files / "green.swf", MakeSwf(0x22, 0xAA, 0x44, 400, 300));
  WriteFile(files / "purple.swf", MakeSwf(0xAA, 0x22, 0xAA, 400, 300));
  WriteFile(files / "page.swf", "<html>not a movie</html>");
  ScopedAccessibilityBus bus;
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;

  // The start page's button.
  auto button = FindElement(bus, kTitle, ElementBy::Id, "open-file", 60s);
  ASSERT_TRUE(button) << "the start page has no button to open a file";
  ASSERT_TRUE(ClickAt(*button));
  ASSERT_TRUE(ChooseInFileChooser(bus, (files / "green.swf").string())) << "the file chooser did not show";
  ASSERT_TRUE(GameAreaShows(win, "#22AA44", "way-in-file-1-button", &seen)) << seen << program.Stderr();

  // Ctrl+O in the movie's tab.
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+o"));
  ASSERT_TRUE(ChooseInFileChooser(bus, (files / "purple.swf").string())) << "Ctrl+O showed no file chooser";
  ASSERT_TRUE(GameAreaShows(win, "#AA22AA", "way-in-file-2-ctrl-o", &seen)) << seen << program.Stderr();

  // A file that is no movie: refused as the command line refuses it.
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+o"));
  const std::string page = (files / "page.swf").string();
  ASSERT_TRUE(ChooseInFileChooser(bus, page));
  EXPECT_TRUE(AnswerMessageBox(bus, kTitle, win, "“" + page + "”不是 Flash 游戏文件（SWF）。")) << program.Stderr();
  Screenshot("way-in-file-3-refused");
  EXPECT_TRUE(program.Movies().empty());
}
