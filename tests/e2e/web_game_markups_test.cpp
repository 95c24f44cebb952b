// Game pages as old game sites wrote them, played as a user plays them: the
// movie shows, 下载 lights, the download keeps the game, and the kept game
// plays again from the side list.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
const char* const kPortal = "游戏门户";
// The movies are sized in percent, so html and body need a full height for 100% to resolve
// against; without it the colour might not fill the tab.
const char* const kFill = "<style>html, body { margin: 0; height: 100%; overflow: hidden }</style>";

// Gives "#RRGGBB", for example 0x20, 0x60, 0xA0 becomes "#2060A0". Each part must be 0 to 255:
// seven characters and the terminator fill the buffer exactly, and anything longer is cut off.
std::string Colour(int r, int g, int b) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02X%02X%02X", r, g, b);
  return s;
}
}  // namespace

TEST(WebGameMarkups, EachPlaysIsKeptAndPlaysAgainFromTheSideList) {
  ScopedWindowManager wm;
  HttpServer server;
  const std::string port = std::to_string(server.port());
  // A missing file leaves the string empty, so the check for the version text fails with the setup
  // hint instead of serving an empty script.
  std::ifstream in(std::string(ORVIX_SOURCE_DIR) + "/node_modules/swfobject/index.js", std::ios::binary);
  const std::string swfobject{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_NE(swfobject.find("SWFObject v2.2"), std::string::npos) << "run tools/setup";
  server.Add("/swfobject.js", "application/javascript", swfobject);
  // The movie is named twice, in the param for the ActiveX object and in the embed inside it, so
  // both places carry the %M mark.
  const std::string nested =
      "<object classid='clsid:D27CDB6E-AE6D-11cf-96B8-444553540000' width='100%' height='100%'>"
      "<param name='movie' value='/%M'><embed name='movie' src='/%M' width='100%' height='100%'"
      " type='application/x-shockwave-flash'></object>";
  // Works on its own copy, so the same template serves several cases. The search restarts from the
  // beginning after each replacement, so a movie name containing %M would never let it end.
  auto movieIn = [](std::string s, const std::string& movie) {
    for (std::size_t at; (at = s.find("%M")) != std::string::npos;) s.replace(at, 2, movie);
    return s;
  };
  struct Case {
    const char* what;
    // The game field is the name expected on the tab, in the list file and in the side list. It
    // need not be the page title: the page titled 作者页面 sets n to 作者游戏 and is expected under n, and
    // the page with an empty title is expected as "rocket", from rocket.swf.
    std::string movie, title, head, body, game;
    // Every case has its own colour, so a screenshot tells which movie is playing.
    int r, g, b;
  } cases[] = {
      {"swfobject", "space.swf", "太空飞行",
       "<script src='/swfobject.js'></script><script>swfobject.embedSWF('/space.swf', 'slot', '100%', '100%',"
       " '9.0.0');</script>",
       "<div id='slot'>请安装 Flash Player</div>", "太空飞行", 0x20, 0x60, 0xA0},
      {"a plug-in check", "check.swf", "检测游戏", "",
       "<script>if (navigator.plugins['Shockwave Flash'] && navigator.mimeTypes['application/x-shockwave-flash'])"
       " document.write(\"<embed src='/check.swf' width='100%' height='100%'>\");"
       " else document.write('请安装 Flash Player');</script>",
       "检测游戏", 0xA0, 0x40, 0x20},
      {"the authoring tool's markup with n and f", "author.swf", "作者页面",
       "<script>var n = '作者游戏'; var f = ':" + port + "/author.swf';</script>", movieIn(nested, "author.swf"),
       "作者游戏", 0x40, 0xA0, 0x40},
      {"the authoring tool's markup alone", "rocket.swf", "", "", movieIn(nested, "rocket.swf"), "rocket", 0x80, 0x20,
       0xA0},
      {"a bare embed", "bare.swf", "裸嵌入游戏", "",
       "<embed src='/bare.swf' width='100%' height='100%'>", "裸嵌入游戏", 0xC0, 0xA0, 0x20},
      // The page is 127.0.0.1's; the frame holding the movie is another origin's.
      {"a game inside a frame of another origin", "framed.swf", "框架游戏", "",
       "<iframe src='http://localhost:" + port +
           "/frame.html' style='display:block; border:0; width:100%; height:100%'></iframe>",
       "框架游戏", 0x20, 0xA0, 0xA0},
  };
  server.Add("/frame.html", "text/html",
             std::string("<html><head><meta charset='utf-8'>") + kFill +
                 "</head><body><embed src='/framed.swf' width='100%' height='100%'></body></html>");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    server.Add("/" + c.movie, "application/x-shockwave-flash", MakeSwf(c.r, c.g, c.b, 400, 300));
    server.Add("/page" + std::to_string(i) + ".html", "text/html",
               "<html><head><meta charset='utf-8'><title>" + c.title + "</title>" + kFill + c.head + "</head><body>" +
                   c.body + "</body></html>");
    // The link opens a new tab, which leaves the portal's tab in place to be clicked by its title
    // later on.
    server.Add("/portal" + std::to_string(i) + ".html", "text/html",
               std::string("<html><head><meta charset='utf-8'><title>") + kPortal +
                   "</title></head><body style='font-size:20px'><a href='/page" + std::to_string(i) +
                   ".html' target='_blank'>开始游戏</a></body></html>");
  }
  ScopedAccessibilityBus bus;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string colour = Colour(c.r, c.g, c.b), shot = "markup-" + std::to_string(i + 1);
    // Names the markup in any failure below. A failed ASSERT ends the whole test, so the cases
    // after it do not run.
    SCOPED_TRACE(c.what);
    // Pages count from 0, window titles and screenshots from 1: /page0.html belongs to OrvixSite1.
    // A title per case keeps the lookups by window title apart.
    const std::string kTitle = "OrvixSite" + std::to_string(i + 1);
    // Each site in a program of its own, so the tab row shows every tab.
    ProgramFolder program;
    // Home page and window title come from the configuration, so it is written before the program
    // starts.
    program.WriteConfig(server.Url("/portal" + std::to_string(i) + ".html"), kTitle);
    program.Start(bus.Options());
    const unsigned long win = WaitForWindow(kTitle, 60s);
    ASSERT_NE(win, 0u) << program.Stderr();
    const WindowGeometry g = GeometryOf(win);
    // Returns a bool for the caller to assert on, because a fatal gtest assertion cannot stand in
    // a lambda that returns a value; the colour really seen is reported here.
    auto showsColour = [&](const std::string& shotName, const std::string& colour) {
      std::string seen;
      const bool shown = GameAreaShows(win, colour, shotName, &seen);
      if (!shown) ADD_FAILURE() << shotName << " shows " << seen << ", not " << colour;
      return shown;
    };

    auto link = FindElement(bus, kTitle, ElementBy::Text, "开始游戏", 60s);
    ASSERT_TRUE(link) << program.Stderr();
    ASSERT_TRUE(ClickAt(*link));
    ASSERT_TRUE(FindElement(bus, kTitle, ElementBy::Text, c.game, 60s)) << "no tab named " << c.game;
    ASSERT_TRUE(showsColour(shot + "-online", colour));
    auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 90s);
    ASSERT_TRUE(download) << "下载 never lit";
    ASSERT_TRUE(ClickAt(*download));
    ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
    // The download asked where the player had loaded the movie from, as the
    // game page itself.
    const auto asked = server.Requests("/" + c.movie);
    // The first request is the player's and the last the download's, so fewer than two would leave
    // nothing to compare. For the framed game both must name localhost as host, while the Referer
    // is still the outer /page5.html and not /frame.html.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.back().Header("Host"), asked.front().Header("Host"));
    EXPECT_EQ(asked.back().Header("Referer"), server.Url("/page" + std::to_string(i) + ".html"));
    std::optional<std::string> file;
    // The list may be absent or half written while polled; a failed load counts as not yet and is
    // tried again until the time is up. The address found is left in file for the comparison
    // below.
    ASSERT_TRUE(WaitUntil(
        [&] {
          try {
            auto list = TGameList::Load(program.data("gamelocal.xml").string());
            if (auto at = list.FindTitle(c.game)) file = list.Address(*at);
            return file.has_value();
          } catch (const std::exception&) {
            return false;
          }
        },
        20s))
        << ReadFile(program.data("gamelocal.xml"));
    // MakeSwf with the arguments used for serving gives the expected bytes, so a cut or altered
    // download fails here.
    EXPECT_EQ(ReadFile(program.data("Flash") / *file), MakeSwf(c.r, c.g, c.b, 400, 300));

    // Back to the portal, whose page shows no movie; the side list plays the
    // kept game in a tab of its own.
    auto home = FindElement(bus, kTitle, ElementBy::Text, kPortal, 30s);
    ASSERT_TRUE(home);
    ASSERT_TRUE(ClickAt(*home));
    // The online movie has the same colour as the kept one, so it must be off the screen first;
    // otherwise the offline check could pass on the old picture.
    ASSERT_TRUE(WaitUntil([&] { return PixelAt(Screenshot(shot + "-portal"), g.x + 500, g.y + 250) != colour; }, 30s));
    auto entry = SideListEntry(bus, kTitle, win, c.game);
    ASSERT_TRUE(entry) << "the side list does not show " << c.game;
    ASSERT_TRUE(ClickAt(*entry));
    ASSERT_TRUE(showsColour(shot + "-offline", colour));
    // A log that was never created passes just as an empty one does.
    EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
        << ReadFile(program.data("Log.dat"));
    program.Stop();
  }
  const auto framed = server.Requests("/framed.swf");
  ASSERT_FALSE(framed.empty());
  EXPECT_EQ(framed.front().Header("Host"), "localhost:" + port) << "the movie's frame was not of another origin";
}
