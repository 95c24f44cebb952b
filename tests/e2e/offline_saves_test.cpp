// A game's save follows it: a counter kept in a SharedObject counts its
// starts online, goes on counting in the kept copy, keeps its count when the
// game is removed and downloaded again, and each portable program folder
// keeps a count of its own. The last starts are made with the site gone.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "tests/e2e/KeptGames.h"
#include "tests/support/GeneratedMovies.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TrayHost.h"

using namespace std::chrono_literals;
namespace cm = counter_movie;

namespace {

const std::string kGame = "计数游戏";

// The count the counter shows: its bar, kStep stage pixels a start.
std::vector<StageShows> Count(int n) { return {{cm::kFill, 0, cm::kInset, double(n * cm::kStep), 80}}; }

// One run of a program folder: started, its window found, stopped at the end
// once the engine has had the time to write what the movie saved.
class Session {
 public:
  Session(ProgramFolder& program, const UserHome& home, const ScopedAccessibilityBus& bus, std::string title)
      : program_(program), title_(std::move(title)) {
    program_.Start(home.Options(bus));
    win_ = WaitForWindow(title_, 60s);
  }
  ~Session() {
    std::this_thread::sleep_for(3s);
    program_.Stop();
  }
  unsigned long win() const { return win_; }
  const std::string& title() const { return title_; }

 private:
  ProgramFolder& program_;
  std::string title_;
  unsigned long win_ = 0;
};

}  // namespace

TEST(OfflineSaves, ACounterGoesOnCountingOfflineAndInEachProgramFolderApart) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  UserHome home;  // one user: the two program folders share the XDG folders
  auto server = std::make_unique<HttpServer>();
  server->Add("/portal.html", "text/html",
              "<html><head><meta charset='utf-8'><title>游戏门户</title></head><body style='font-size:24px'>"
              "<a href='/games/counter.html' target='_blank'>开始游戏</a></body></html>");
  server->Add("/games/counter.html", "text/html",
              "<html><head><meta charset='utf-8'><title>" + kGame +
                  "</title><style>html, body { margin: 0; background: #FFFFFF }</style></head><body>"
                  "<embed src='counter.swf' width='" + std::to_string(cm::kWidth) + "' height='" +
                  std::to_string(cm::kHeight) + "'></body></html>");
  server->Add("/games/counter.swf", "application/x-shockwave-flash", CounterMovie());
  ProgramFolder a, b;
  a.WriteConfig(server->Url("/portal.html"), "OrvixSavesA");
  b.WriteConfig(server->Url("/portal.html"), "OrvixSavesB");

  std::string seen;
  auto shows = [&](const Session& s, int n, const std::string& shot) {
    return GameShows(s.win(), shot, cm::kBackground, cm::kWidth, cm::kHeight, Count(n), &seen);
  };
  // Plays the kept game from the side list.
  auto playsKept = [&](const Session& s, int n, const std::string& shot) {
    return PlayFromSideList(bus, s.title(), s.win(), kGame) && shows(s, n, shot);
  };
  auto openGame = [&](const Session& s) {
    auto link = FindElement(bus, s.title(), ElementBy::Text, "开始游戏", 60s);
    return link && ClickAt(*link);
  };

  {
    SCOPED_TRACE("A, first run: online twice, kept, once offline");
    Session s(a, home, bus, "OrvixSavesA");
    ASSERT_NE(s.win(), 0u) << a.Stderr();
    ASSERT_TRUE(openGame(s));
    ASSERT_TRUE(shows(s, 1, "saves-a1-online-1")) << seen;
    auto refresh = FindElement(bus, s.title(), ElementBy::Id, "Refresh", 30s);
    ASSERT_TRUE(refresh && ClickAt(*refresh));
    ASSERT_TRUE(shows(s, 2, "saves-a1-online-2")) << seen;
    ASSERT_TRUE(DownloadAnswered(bus, s.title(), s.win(), "该游戏下载成功！")) << a.Stderr();
    ASSERT_TRUE(playsKept(s, 3, "saves-a1-offline-3")) << "the online count did not go on offline:" << seen;
  }
  {
    SCOPED_TRACE("A, second run: offline again");
    Session s(a, home, bus, "OrvixSavesA");
    ASSERT_NE(s.win(), 0u) << a.Stderr();
    ASSERT_TRUE(playsKept(s, 4, "saves-a2-offline-4")) << seen;
  }
  {
    SCOPED_TRACE("A, third run: removed, played online, kept again");
    Session s(a, home, bus, "OrvixSavesA");
    ASSERT_NE(s.win(), 0u) << a.Stderr();
    ASSERT_TRUE(RemoveFromSideList(bus, s.title(), s.win(), kGame));
    ASSERT_TRUE(WaitUntil([&] { return MoviesFolder(a).empty(); }, 20s));
    // The site's own count is behind the kept one.
    ASSERT_TRUE(openGame(s));
    ASSERT_TRUE(shows(s, 3, "saves-a3-online-3")) << seen;
    ASSERT_TRUE(DownloadAnswered(bus, s.title(), s.win(), "该游戏下载成功！")) << a.Stderr();
    ASSERT_TRUE(playsKept(s, 5, "saves-a3-offline-5")) << "the kept count was not kept:" << seen;
  }
  {
    SCOPED_TRACE("B: a program folder of its own starts from nothing");
    Session s(b, home, bus, "OrvixSavesB");
    ASSERT_NE(s.win(), 0u) << b.Stderr();
    ASSERT_TRUE(openGame(s));
    ASSERT_TRUE(shows(s, 1, "saves-b1-online-1")) << "B sees A's saves:" << seen;
    ASSERT_TRUE(DownloadAnswered(bus, s.title(), s.win(), "该游戏下载成功！")) << b.Stderr();
    ASSERT_TRUE(playsKept(s, 2, "saves-b1-offline-2")) << seen;
  }
  server.reset();  // the site is gone
  {
    SCOPED_TRACE("A, with the site gone");
    Session s(a, home, bus, "OrvixSavesA");
    ASSERT_NE(s.win(), 0u) << a.Stderr();
    EXPECT_TRUE(playsKept(s, 6, "saves-a4-offline-6")) << seen;
  }
  {
    SCOPED_TRACE("B, with the site gone");
    Session s(b, home, bus, "OrvixSavesB");
    ASSERT_NE(s.win(), 0u) << b.Stderr();
    EXPECT_TRUE(playsKept(s, 3, "saves-b2-offline-3")) << seen;
  }
}
