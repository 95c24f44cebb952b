// A kept game is known by its own picture: 下载 takes one of the movie as it
// plays, the side list shows it as the game's icon and larger while the
// pointer rests on the game, and 删除 takes it away with the game. Driven
// from outside: the pointer through xdotool, elements found on the
// accessibility bus, screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "library/GameList.h"
#include "tests/e2e/KeptGames.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const kTitle = "OrvixPicture";
const std::string kGame = "蓝色游戏";
const Rgb kBlue{0x33, 0x66, 0xCC};

// The side list's part of the window.
PixelBox SideList(unsigned long win) {
  const WindowGeometry g = GeometryOf(win);
  constexpr int kSideList = 170, kHeader = 40;
  return {g.x, g.y + kHeader, kSideList, g.height - kHeader};
}

}  // namespace

TEST(KeptGamePicture, TheSideListShowsAKeptGameByItsOwnPictureAndItGoesWithTheGame) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  HttpServer server;
  // An old kept game without a picture beside it.
  server.Add("/game.html", "text/html",
             "<html><head><meta charset='utf-8'><title>game page</title><script>var n = '" + kGame +
                 "'; var f = ':" + std::to_string(server.port()) +
                 "/movie.swf';</script></head><body style='margin:0;background:#FFFFFF'>"
                 "<embed name='movie' src='/movie.swf' width='400' height='300'></body></html>");
  server.Add("/movie.swf", "application/x-shockwave-flash", MakeSwf(kBlue.r, kBlue.g, kBlue.b, 400, 300));

  ProgramFolder program;
  program.WriteConfig(server.Url("/game.html"), kTitle);
  WriteFile(program.data("Flash/20230101000000.swf"), MakeSwf(0x99, 0x33, 0x33));
  WriteFile(program.data("gamelocal.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>旧游戏</txt>"
            "<url><![CDATA[20230101000000.swf]]></url></item></games>\n");
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#3366CC", "picture-1-game", &seen)) << seen << "\n" << program.Stderr();

  ASSERT_TRUE(DownloadAnswered(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  std::smatch stamp;
  std::string movie;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& m : program.Movies())
          if (std::regex_match(m, stamp, std::regex(R"((\d{14})\.swf)")) && m != "20230101000000.swf") movie = m;
        return !movie.empty();
      },
      20s));
  const std::string picture = movie.substr(0, 14) + ".png";
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(program.data("Flash") / picture); }, 20s)) << "no picture kept";
  // A game downloaded from its page keeps its metadata beside the movie.
  const std::string metadata = movie.substr(0, 14) + ".json";
  EXPECT_EQ(MoviesFolder(program), (std::set<std::string>{"20230101000000.swf", movie, metadata, picture}));
  // The picture is the movie's, small: its colour all over, 4:3 within 96.
  const ScreenImage kept = ScreenImage::Read((program.data("Flash") / picture).string());
  EXPECT_EQ(kept.width(), 96);
  EXPECT_EQ(kept.height(), 72);
  EXPECT_EQ(kept.Find(kBlue).count, 96 * 72);

  // The entry's icon has the movie's colour: a small box of it in the
  // entry's row at its left; the old game keeps the list's icon.
  auto entry = SideListEntry(bus, kTitle, win, kGame);
  ASSERT_TRUE(entry);
  auto old = SideListEntry(bus, kTitle, win, "旧游戏");
  ASSERT_TRUE(old);
  const PixelBox side = SideList(win);
  const PixelBox row{side.x, entry->y - 8, 40, 16}, oldRow{side.x, old->y - 8, 40, 16};
  PixelBox icon;
  EXPECT_TRUE(WaitUntil(
      [&] {
        ScreenImage shot = ScreenImage::Read(Screenshot("picture-2-icon"));
        icon = shot.Find(kBlue, row);
        return !icon.empty() && shot.Find(kBlue, oldRow).empty() && shot.Find(Rgb{0x99, 0x33, 0x33}, oldRow).empty();
      },
      30s))
      << icon.x << "," << icon.y << " " << icon.width << "x" << icon.height;
  EXPECT_LE(icon.width, 18);
  EXPECT_LE(icon.height, 14);
  EXPECT_GE(icon.width, 12);

  // Resting on the entry shows the picture larger.
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", std::to_string(entry->x), std::to_string(entry->y)}).status, 0);
  PixelBox larger;
  EXPECT_TRUE(WaitUntil(
      [&] {
        larger = ScreenImage::Read(Screenshot("picture-3-tooltip")).Find(kBlue, side);
        return larger.width >= 90 && larger.height >= 68;
      },
      30s))
      << larger.width << "x" << larger.height;

  // 删除 takes the picture with the game, and nothing of the other.
  ASSERT_TRUE(RemoveFromSideList(bus, kTitle, win, kGame));
  ASSERT_TRUE(WaitUntil([&] { return !program.ListsGame("gamelocal.xml", kGame); }, 20s));
  EXPECT_TRUE(WaitUntil([&] { return MoviesFolder(program) == std::set<std::string>{"20230101000000.swf"}; }, 20s))
      << MoviesFolder(program).size();
  program.Stop();
}
