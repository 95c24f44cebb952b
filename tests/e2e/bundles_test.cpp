// Games as files: a Ruffle bundle made by hand as Ruffle's documentation
// shows plays in Orvix and is kept; a game kept online travels out as a
// bundle and back in with the site gone, showing what it showed and its save
// going on; the whole collection moves to another program folder.
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "library/GameList.h"
#include "library/KeptGame.h"
#include "tests/e2e/DesktopStart.h"
#include "tests/e2e/KeptGames.h"
#include "tests/support/GeneratedMovies.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Png.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace gm = game_movie;

namespace {

const Rgb kChild{0xE0, 0x40, 0x20}, kImage{0x20, 0x80, 0xE0}, kDrawn{0x30, 0xC0, 0x50};
constexpr int kBoxX = 520, kBoxY = 230;

// What the game shows after its `starts`-th start.
std::vector<StageShows> GameShowsAfter(int starts) {
  return {{kChild, 10, 10, 180, 180},
          {kImage, 210, 10, 180, 180},
          {kDrawn, 410, 10, 180, 180},
          {gm::kBar, 0, gm::kBarTop, double(starts * gm::kStep), gm::kBarHeight},
          {gm::kBoxFill, kBoxX, kBoxY, gm::kBox, gm::kBox}};
}

// The game's three further files, by their paths relative to its movie.
std::map<std::string, std::string> GameFiles() {
  return {{"levels/child.swf", ChildMovie(kChild)},
          {"picture.png", MakePng(kImage, parent_movie::kImageSize, parent_movie::kImageSize)},
          {"data/layout.xml", RectangleXml(410, 10, 180, 180, kDrawn)}};
}

// A bundle folder as Ruffle's documentation shows one: content/ with the
// movie, which loads the other files relative to itself, and the TOML.
fs::path HandMadeBundle(const fs::path& dir, const std::string& name) {
  const fs::path root = dir / "hand-made";
  fs::create_directories(root / "content");
  WriteFile(root / "content/game.swf", GameMovie("levels/child.swf", "picture.png", "data/layout.xml"));
  for (const auto& [path, bytes] : GameFiles()) {
    fs::create_directories((root / "content" / path).parent_path());
    WriteFile(root / "content" / path, bytes);
  }
  WriteFile(root / "ruffle-bundle.toml", "[bundle]\nname = \"" + name +
                                             "\"\nurl = \"file:///game.swf\"\n\n[player.parameters]\nx = \"" +
                                             std::to_string(kBoxX) + "\"\ny = \"" + std::to_string(kBoxY) + "\"\n");
  return root;
}

// The folder `root` zipped as a .ruf at `target`.
void ZipFolder(const fs::path& root, const fs::path& target) {
  int err = 0;
  zip_t* z = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string name = fs::relative(e.path(), root).string();
    ASSERT_GE(zip_file_add(z, name.c_str(), zip_source_file(z, e.path().c_str(), 0, -1), ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// What the movies folder keeps, the hidden folders that bundles playing in
// their tabs are unpacked into left out.
std::set<std::string> KeptNames(const ProgramFolder& program) {
  std::set<std::string> names;
  for (const std::string& n : MoviesFolder(program))
    if (n.rfind(".orvix-download-", 0) != 0) names.insert(n);
  return names;
}

bool NoLog(const ProgramFolder& program) {
  return !fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty();
}

}  // namespace

TEST(RuffleBundles, AHandMadeBundlePlaysInItsTabAndIsKeptWithItsSaveGoingOn) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  const std::string title = "OrvixHandMade", game = "手工游戏包";
  TempDir files;
  const fs::path folder = HandMadeBundle(files.path(), game);
  ZipFolder(folder, files / "hand-made.ruf");
  ProgramFolder program;
  program.WriteConfig("about:blank", title);
  UserHome home;

  // The folder, on the command line: it plays from its content/, its
  // FlashVars applied, the files its movie loads found beside it.
  program.Start(home.Options(bus), {folder.string()});
  const unsigned long win = WaitForWindow(title, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameShows(win, "bundle-hand-1-folder", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(1),
                        &seen))
      << seen << program.Stderr();
  // It plays from its unpacked copy, hidden in the movies folder.
  const std::vector<std::string> unpacked = program.Movies();
  ASSERT_EQ(unpacked.size(), 1u);
  EXPECT_EQ(unpacked[0].rfind(".orvix-download-", 0), 0u) << unpacked[0];

  // 下载 keeps it as a downloaded game under the bundle's name.
  ASSERT_TRUE(DownloadAnswered(bus, title, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return program.ListsGame("gamelocal.xml", game); }, 20s));
  const std::set<std::string> kept = KeptNames(program);
  ASSERT_EQ(kept.size(), 6u) << ::testing::PrintToString(kept);
  std::smatch stamp;
  const std::string movie = *std::find_if(kept.begin(), kept.end(), [](const std::string& k) {
    return std::regex_match(k, std::regex(R"(\d{14}\.swf)"));
  });
  ASSERT_TRUE(std::regex_match(movie, stamp, std::regex(R"((\d{14})\.swf)"))) << movie;
  std::optional<KeptGame> metadata = ReadKeptGame(ReadFile(program.data("Flash") / (stamp[1].str() + ".json")));
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->movie, "http://localhost/game.swf");
  EXPECT_EQ(metadata->flashVars, "x=" + std::to_string(kBoxX) + "&y=" + std::to_string(kBoxY));
  ASSERT_EQ(metadata->files.size(), 3u);
  for (const KeptFile& f : metadata->files) {
    const std::string path = f.url.substr(std::string("http://localhost/").size());
    EXPECT_EQ(ReadFile(program.data("Flash") / (stamp[1].str() + ".files") / f.name), GameFiles().at(path)) << path;
  }

  // Played from the side list, the kept copy goes on counting.
  ASSERT_TRUE(PlayFromSideList(bus, title, win, game));
  EXPECT_TRUE(GameShows(win, "bundle-hand-2-kept", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(2),
                        &seen))
      << seen;

  // The same bundle zipped, from a later start: a tab of its own, the count
  // going on; a second 下载 finds it kept already.
  RunResult later = ::Run(program.Command({(files / "hand-made.ruf").string()}), home.Options(bus), 60s);
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(GameShows(win, "bundle-hand-3-zipped", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(3),
                        &seen))
      << seen;
  EXPECT_TRUE(DownloadAnswered(bus, title, win, "该游戏已经下载！")) << program.Stderr();
  EXPECT_EQ(KeptNames(program), kept);
  EXPECT_TRUE(NoLog(program)) << ReadFile(program.data("Log.dat"));

  // A bundle's unpacked copy goes with its tab; one the program could not
  // remove (it was ended) goes at its next start.
  auto unpackedCount = [&] { return MoviesFolder(program).size() - KeptNames(program).size(); };
  const std::size_t both = unpackedCount();
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 150}));
  ASSERT_TRUE(TypeKeys("ctrl+w"));
  EXPECT_TRUE(WaitUntil([&] { return unpackedCount() < both; }, 20s)) << both;
  EXPECT_NE(unpackedCount(), 0u);
  program.Stop();
  program.Start(home.Options(bus));
  ASSERT_NE(WaitForWindow(title, 60s), 0u) << program.Stderr();
  EXPECT_EQ(MoviesFolder(program), kept);
  program.Stop();
}
