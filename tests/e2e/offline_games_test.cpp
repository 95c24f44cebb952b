// Games made as real Flash games were (a movie loading a child movie, an
// image and an XML file, on its own page and on one that gives it a base; a
// movie placed by its FlashVars) played online, kept with 下载, and played
// again from the side list with the site gone: offline they show what they
// showed online, also where the page declares its game in `n` and `f`. A download whose second file the site refuses keeps
// nothing and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>

#include "library/GameList.h"
#include "tests/e2e/KeptGames.h"
#include "tests/support/GeneratedMovies.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Png.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const Rgb kChild{0xE0, 0x40, 0x20}, kImage{0x20, 0x80, 0xE0}, kDrawn{0x30, 0xC0, 0x50};

// A game page as a site writes one: its title names the game, the movie sits
// at the page's top left at its own size.
std::string GamePage(const std::string& game, const std::string& movie, int width, int height,
                     const std::string& attributes = "", const std::string& script = "") {
  return "<html><head><meta charset='utf-8'><title>" + game + "</title>" +
         (script.empty() ? "" : "<script>" + script + "</script>") + "<style>html, body { margin: 0; background: #FFFFFF }</style></head><body><embed src='" + movie +
         "' width='" + std::to_string(width) + "' height='" + std::to_string(height) + "' " + attributes +
         "></body></html>";
}

// What the parent shows once its three files have loaded.
std::vector<StageShows> ParentShows() {
  return {{kChild, 10, 10, 180, 180}, {kImage, 210, 10, 180, 180}, {kDrawn, 410, 10, 180, 180}};
}

// The parent game and its three files on `server`, its page at `page`
// embedding it as `src` with `attributes`: each file's path and what the
// site gives for it.
std::map<std::string, std::string> ServeParent(HttpServer& server, const std::string& game,
                                               const std::string& page = "/games/parent.html",
                                               const std::string& src = "parent.swf",
                                               const std::string& attributes = "") {
  server.Add(page, "text/html", GamePage(game, src, parent_movie::kWidth, parent_movie::kHeight, attributes));
  server.Add("/games/parent.swf", "application/x-shockwave-flash",
             ParentMovie("child.swf", "picture.png", server.Url("/data/layout.xml")));
  const std::map<std::string, std::pair<std::string, std::string>> files{
      {"/games/child.swf", {"application/x-shockwave-flash", ChildMovie(kChild)}},
      {"/games/picture.png", {"image/png", MakePng(kImage, parent_movie::kImageSize, parent_movie::kImageSize)}},
      {"/data/layout.xml", {"text/xml", RectangleXml(410, 10, 180, 180, kDrawn)}},
  };
  std::map<std::string, std::string> bodies;
  for (const auto& [path, answer] : files) {
    server.Add(path, answer.first, answer.second);
    bodies[path] = answer.second;
  }
  return bodies;
}

// The stored name in `kept` of the file at `path`: "<folder><4 digits>-<its
// file name>"; empty when there is none.
std::string StoredName(const std::set<std::string>& kept, const std::string& folder, const std::string& path) {
  const std::string file = std::regex_replace(path.substr(path.rfind('/') + 1), std::regex(R"(\.)"), R"(\.)");
  const std::regex name(std::regex_replace(folder, std::regex(R"(\.)"), R"(\.)") + R"(\d{4}-)" + file);
  for (const std::string& k : kept)
    if (std::regex_match(k, name)) return k;
  return "";
}

// The paths of `files` in the order the movie first asked for them.
std::vector<std::string> FirstAsked(const HttpServer& server, const std::map<std::string, std::string>& files) {
  std::vector<std::string> order;
  for (const HttpServer::Request& r : server.Requests())
    if (files.count(r.path) && std::find(order.begin(), order.end(), r.path) == order.end()) order.push_back(r.path);
  return order;
}

// The list entry's movie name of `game` once the list names it.
std::string KeptMovie(const ProgramFolder& program, const std::string& game) {
  std::string movie;
  WaitUntil(
      [&] {
        try {
          auto list = TGameList::Load(program.data("gamelocal.xml").string());
          if (auto at = list.FindTitle(game)) movie = list.Address(*at);
        } catch (const std::exception&) {
        }
        return !movie.empty();
      },
      20s);
  return movie;
}

}  // namespace

TEST(OfflineGames, AKeptGameShowsOfflineWhatItShowedOnline) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  const auto flashVarsGame = [](HttpServer& server, const std::string& game) {
    server.Add("/games/flashvars.html", "text/html",
               GamePage(game, "flashvars.swf", flashvars_movie::kWidth, flashvars_movie::kHeight,
                        "flashvars='x=260&y=180'"));
    server.Add("/games/flashvars.swf", "application/x-shockwave-flash", FlashVarsMovie());
    return std::map<std::string, std::string>{};
  };
  // The pages Orvix was first made for: the game's name in n, its movie's
  // path on the host in f (with the port, which the movie address lacks),
  // and the movie that plays it named movie.
  const auto declaredGame = [](HttpServer& server, const std::string& game) {
    server.Add("/games/declared.html", "text/html",
               GamePage("另一个标题", "declared.swf", flashvars_movie::kWidth, flashvars_movie::kHeight,
                        "name='movie' flashvars='x=200&y=150'",
                        "var n = '" + game + "'; var f = ':" + std::to_string(server.port()) +
                            "/games/declared.swf';"));
    server.Add("/games/declared.swf", "application/x-shockwave-flash", FlashVarsMovie());
    return std::map<std::string, std::string>{};
  };
  struct Case {
    const char* what;
    std::string game, page;
    // Serves the game; the files its movie loads and their bodies.
    std::function<std::map<std::string, std::string>(HttpServer&, const std::string&)> serve;
    int width, height;
    Rgb background;
    std::vector<StageShows> shows;
  } cases[] = {
      {"a movie loading a child movie, an image and an XML file", "三件套游戏", "/games/parent.html",
       [](HttpServer& server, const std::string& game) { return ServeParent(server, game); }, parent_movie::kWidth,
       parent_movie::kHeight, parent_movie::kBackground, ParentShows()},
      // The page lives elsewhere and names the movie's folder as its base.
      {"the same movie on a page that gives it a base", "基址游戏", "/site/play.html",
       [](HttpServer& server, const std::string& game) {
         return ServeParent(server, game, "/site/play.html", "/games/parent.swf", "base='/games/'");
       },
       parent_movie::kWidth, parent_movie::kHeight, parent_movie::kBackground, ParentShows()},
      {"a movie placed by its FlashVars", "参数游戏", "/games/flashvars.html", flashVarsGame,
       flashvars_movie::kWidth, flashvars_movie::kHeight, flashvars_movie::kBackground,
       {{flashvars_movie::kFill, 260, 180, flashvars_movie::kBox, flashvars_movie::kBox}}},
      {"a page that declares n and f, its movie placed by its FlashVars", "声明游戏", "/games/declared.html",
       declaredGame, flashvars_movie::kWidth, flashvars_movie::kHeight, flashvars_movie::kBackground,
       {{flashvars_movie::kFill, 200, 150, flashvars_movie::kBox, flashvars_movie::kBox}}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string title = "OrvixOffline" + std::to_string(i + 1), shot = "offline-" + std::to_string(i + 1);
    auto server = std::make_unique<HttpServer>();
    const std::map<std::string, std::string> files = c.serve(*server, c.game);
    ProgramFolder program;
    program.WriteConfig(server->Url(c.page), title);
    UserHome home;
    program.Start(home.Options(bus));
    const unsigned long win = WaitForWindow(title, 60s);
    ASSERT_NE(win, 0u) << program.Stderr();

    // Online: the game page shows it.
    std::string seen;
    PixelBox online, offline;
    ASSERT_TRUE(GameShows(win, shot + "-online", c.background, c.width, c.height, c.shows, &seen, &online))
        << "online:" << seen;
    // The last file is held back half-way, so the progress dialog shows it
    // counted among all once every other file has come.
    const std::vector<std::string> order = FirstAsked(*server, files);
    ASSERT_EQ(order.size(), files.size());
    if (!files.empty()) server->Hold(order.back(), files.at(order.back()).size() / 2);
    auto download = FindElement(bus, title, ElementBy::Id, "Down_active_click", 90s);
    ASSERT_TRUE(download && ClickAt(*download));
    if (!files.empty()) {
      const std::string all = std::to_string(files.size() + 1), counted = "第 " + all + "/" + all + " 个文件";
      EXPECT_TRUE(FindElement(bus, title, ElementBy::Text, counted, 30s)) << "no " << counted;
      Screenshot(shot + "-progress");
      server->Release(order.back());
    }
    ASSERT_TRUE(AnswerMessageBox(bus, title, win, "该游戏下载成功！")) << program.Stderr();

    // Kept: the movie, its metadata, its picture, and each file it loaded as
    // the site gave it.
    const std::string movie = KeptMovie(program, c.game);
    std::smatch stamp;
    ASSERT_TRUE(std::regex_match(movie, stamp, std::regex(R"((\d{14}(-\d+)?)\.swf)"))) << movie;
    const std::string folder = stamp[1].str() + ".files/";
    // With the picture of the movie as it played.
    const std::string picture = stamp[1].str() + ".png";
    EXPECT_TRUE(WaitUntil([&] { return MoviesFolder(program).count(picture) > 0; }, 20s)) << "no picture";
    const std::set<std::string> kept = MoviesFolder(program);
    std::set<std::string> expected{movie, stamp[1].str() + ".json", picture};
    if (!files.empty() || kept.count(folder)) expected.insert(folder);
    for (const auto& [path, body] : files) {
      const std::string name = StoredName(kept, folder, path);
      EXPECT_FALSE(name.empty()) << path << " not kept";
      if (name.empty()) continue;
      expected.insert(name);
      EXPECT_EQ(ReadFile(program.data("Flash") / name), body) << path;
    }
    EXPECT_EQ(kept, expected);
    server.reset();  // offline from here on

    // Offline: the side list plays it in the player, which shows the same.
    ASSERT_TRUE(PlayFromSideList(bus, title, win, c.game));
    EXPECT_TRUE(GameShows(win, shot + "-offline", c.background, c.width, c.height, c.shows, &seen, &offline))
        << "offline:" << seen;
    // The player fits the stage to the tab: not the game page still showing.
    EXPECT_NE(offline.width, online.width) << "the stage shows as on the game page";
    EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
        << ReadFile(program.data("Log.dat"));
    program.Stop();
  }
}

TEST(OfflineGames, ADownloadWhoseSecondFileFailsKeepsNothing) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  struct Case {
    const char* what;
    std::string status, reason;
  } cases[] = {
      {"the site fails on it", "500 Internal Server Error", "服务器出错（HTTP 500）"},
      {"the site has lost it", "404 Not Found", "服务器上没有这个影片（HTTP 404）"},
  };
  const std::string game = "缺件游戏";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string title = "OrvixBroken" + std::to_string(i + 1), shot = "broken-" + std::to_string(i + 1);
    HttpServer server;
    const auto files = ServeParent(server, game);
    ProgramFolder program;
    program.WriteConfig(server.Url("/games/parent.html"), title);
    UserHome home;
    program.Start(home.Options(bus));
    const unsigned long win = WaitForWindow(title, 60s);
    ASSERT_NE(win, 0u) << program.Stderr();
    std::string seen;
    ASSERT_TRUE(GameShows(win, shot + "-online", parent_movie::kBackground, parent_movie::kWidth,
                          parent_movie::kHeight, ParentShows(), &seen))
        << "online:" << seen;

    // The second file the movie asked for fails from now on.
    const std::vector<std::string> order = FirstAsked(server, files);
    ASSERT_EQ(order.size(), files.size());
    const std::string failing = order[1];
    server.AddStatus(failing, c.status, "text/plain", "no");
    const std::size_t asked = server.Requests(failing).size();
    const std::string list = ReadFile(program.data("gamelocal.xml"));

    ASSERT_TRUE(DownloadAnswered(bus, title, win, "游戏“" + game + "”下载失败：" + c.reason + "。"))
        << failing << " " << program.Stderr();
    Screenshot(shot + "-told");
    EXPECT_GT(server.Requests(failing).size(), asked) << "the download did not ask for " << failing;
    EXPECT_EQ(MoviesFolder(program), std::set<std::string>{});
    EXPECT_EQ(ReadFile(program.data("gamelocal.xml")), list);
    EXPECT_FALSE(SideListEntry(bus, title, win, game, 3s)) << "the side list shows the game";
    program.Stop();
  }
}
