// Games as files: a Ruffle bundle made by hand as Ruffle's documentation
// shows plays in Orvix and is kept; a game kept online travels out as a
// bundle and back in with the site gone, showing what it showed and its save
// going on; the whole collection moves to another program folder.
#include <glib.h>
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
#include "tests/support/Swf.h"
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
  ASSERT_TRUE(
      GameShows(win, "bundle-hand-1-folder", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(1), &seen))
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
  const std::string movie = *std::find_if(
      kept.begin(), kept.end(), [](const std::string& k) { return std::regex_match(k, std::regex(R"(\d{14}\.swf)")); });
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
  EXPECT_TRUE(GameShows(win, "bundle-hand-2-kept", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(2), &seen))
      << seen;

  // The same bundle zipped, from a later start: a tab of its own, the count
  // going on; a second 下载 finds it kept already.
  RunResult later = ::Run(program.Command({(files / "hand-made.ruf").string()}), home.Options(bus), 60s);
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_TRUE(
      GameShows(win, "bundle-hand-3-zipped", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(3), &seen))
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

namespace {

// The entries of a zip file and their bytes, read with libzip itself.
std::map<std::string, std::string> ZipEntries(const fs::path& path) {
  std::map<std::string, std::string> entries;
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (f && zip_fread(f, data.data(), data.size()) == static_cast<zip_int64_t>(data.size())) entries[st.name] = data;
    if (f) zip_fclose(f);
  }
  zip_discard(z);
  return entries;
}

std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Chooses 导出… on the side list's entry `game` and saves the bundle at
// `target` in the file chooser, which proposes "<game>.ruf".
bool ExportFromSideList(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                        const std::string& game, const fs::path& target) {
  auto item = SideListMenuItem(bus, title, win, game, "导出…");
  if (!item || !ClickAt(*item)) return false;
  if (!FindElement(bus, "导出游戏", ElementBy::Text, game + ".ruf", 30s)) return false;
  return TypeKeys("ctrl+a") && ::Run({"xdotool", "type", "--delay", "30", target.string()}).status == 0 &&
         ::Run({"xdotool", "sleep", "0.5", "key", "Return"}).status == 0;
}

}  // namespace

TEST(RuffleBundles, AGameKeptOnlineTravelsAsABundleAndPlaysOfflineWithItsSaveGoingOn) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  const std::string title = "OrvixRoundTrip", game = "存档游戏";
  auto server = std::make_unique<HttpServer>();
  server->Add("/games/game.html", "text/html",
              "<html><head><meta charset='utf-8'><title>" + game +
                  "</title><style>html, body { margin: 0; background: #FFFFFF }</style></head><body>"
                  "<embed src='game.swf' width='600' height='300' flashvars='x=" +
                  std::to_string(kBoxX) + "&y=" + std::to_string(kBoxY) + "'></body></html>");
  server->Add("/games/game.swf", "application/x-shockwave-flash",
              GameMovie("levels/child.swf", "picture.png", "data/layout.xml"));
  for (const auto& [path, bytes] : GameFiles()) server->Add("/games/" + path, "application/octet-stream", bytes);
  const std::string movieUrl = server->Url("/games/game.swf");
  ProgramFolder program;
  program.WriteConfig(server->Url("/games/game.html"), title);
  UserHome home;
  program.Start(home.Options(bus));
  const unsigned long win = WaitForWindow(title, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  auto shows = [&](int starts, const std::string& shot) {
    std::string seen;
    const bool ok = GameShows(win, shot, gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(starts), &seen);
    EXPECT_TRUE(ok) << shot << ": " << seen;
    return ok;
  };

  // Online, kept, played offline once: its save counts each start.
  ASSERT_TRUE(shows(1, "bundle-trip-1-online"));
  ASSERT_TRUE(DownloadAnswered(bus, title, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(PlayFromSideList(bus, title, win, game));
  ASSERT_TRUE(shows(2, "bundle-trip-2-kept"));

  // Exported: the kept game is only read.
  TempDir out;
  const fs::path ruf = out / "exported.ruf";
  const std::set<std::string> kept = KeptNames(program);
  ASSERT_TRUE(ExportFromSideList(bus, title, win, game, ruf));
  ASSERT_TRUE(AnswerMessageBox(bus, title, win, "游戏“" + game + "”已导出到“" + ruf.string() + "”。"))
      << program.Stderr();
  EXPECT_EQ(KeptNames(program), kept);

  // A bundle by Ruffle's rules: its TOML parses, names the game and a movie
  // that content/ holds; FlashVars, spoof address and saves travel with it.
  const auto entries = ZipEntries(ruf);
  ASSERT_TRUE(entries.count("ruffle-bundle.toml")) << ::testing::PrintToString(entries.size());
  toml::table info = toml::parse(entries.at("ruffle-bundle.toml"));
  EXPECT_EQ(info["bundle"]["name"].value_or(std::string()), game);
  const std::string url = info["bundle"]["url"].value_or(std::string());
  ASSERT_EQ(url.rfind("file:///", 0), 0u) << url;
  const std::string moviePath = PercentDecoded(url.substr(8));
  ASSERT_TRUE(entries.count("content/" + moviePath)) << url;
  EXPECT_EQ(entries.at("content/" + moviePath), GameMovie("levels/child.swf", "picture.png", "data/layout.xml"));
  EXPECT_EQ(info["player"]["spoof_url"].value_or(std::string()), movieUrl);
  EXPECT_EQ(info["player"]["parameters"]["x"].value_or(std::string()), std::to_string(kBoxX));
  EXPECT_EQ(info["player"]["parameters"]["y"].value_or(std::string()), std::to_string(kBoxY));
  const std::string folder = moviePath.substr(0, moviePath.rfind('/') + 1);
  for (const auto& [path, bytes] : GameFiles()) EXPECT_EQ(entries.count("content/" + folder + path), 1u) << path;
  ASSERT_TRUE(entries.count("orvix-saves.json"));
  EXPECT_NE(entries.at("orvix-saves.json").find("/games/game.swf/counter"), std::string::npos)
      << entries.at("orvix-saves.json");

  // Deleted, and the site gone: the bundle brings the game back as it was.
  ASSERT_TRUE(RemoveFromSideList(bus, title, win, game));
  ASSERT_TRUE(WaitUntil([&] { return KeptNames(program).empty(); }, 20s));
  server.reset();
  RunResult later = ::Run(program.Command({ruf.string()}), home.Options(bus), 60s);
  EXPECT_EQ(later.status, 0) << later.err;
  ASSERT_TRUE(shows(3, "bundle-trip-3-bundle"));
  ASSERT_TRUE(DownloadAnswered(bus, title, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(PlayFromSideList(bus, title, win, game));
  EXPECT_TRUE(shows(4, "bundle-trip-4-kept-again"));
  EXPECT_TRUE(NoLog(program)) << ReadFile(program.data("Log.dat"));
  program.Stop();

  // Another program folder, with player storage of its own: the save that
  // travelled is the one the game had when it was exported.
  ProgramFolder other;
  other.WriteConfig("about:blank", title + "B");
  other.Start(home.Options(bus), {ruf.string()});
  const unsigned long otherWin = WaitForWindow(title + "B", 60s);
  ASSERT_NE(otherWin, 0u) << other.Stderr();
  std::string seen;
  EXPECT_TRUE(GameShows(otherWin, "bundle-trip-5-elsewhere", gm::kBackground, gm::kWidth, gm::kHeight,
                        GameShowsAfter(3), &seen))
      << seen;
  other.Stop();
}

namespace {

std::string Sha256(const std::string& bytes) {
  gchar* sum =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string s = sum;
  g_free(sum);
  return s;
}

// A downloaded game kept with its files as a download keeps one: the game
// movie of the site games.example, under `stamp`.
void KeepGameOfFiles(const ProgramFolder& program, const std::string& stamp) {
  const fs::path flash = program.data("Flash");
  WriteFile(flash / (stamp + ".swf"), GameMovie("levels/child.swf", "picture.png", "data/layout.xml"));
  fs::create_directories(flash / (stamp + ".files"));
  KeptGame game;
  game.page = "http://games.example/games/game.html";
  game.movie = "http://games.example/games/game.swf";
  game.base = "http://games.example/games/";
  game.flashVars = "x=" + std::to_string(kBoxX) + "&y=" + std::to_string(kBoxY);
  for (const auto& [path, bytes] : GameFiles()) {
    const std::string name = KeptFileName(game.files.size(), "http://games.example/games/" + path);
    WriteFile(flash / (stamp + ".files") / name, bytes);
    game.files.push_back({"http://games.example/games/" + path, name, bytes.size(), Sha256(bytes), ""});
  }
  WriteFile(flash / (stamp + ".json"), WriteKeptGame(game));
}

void WriteLists(const ProgramFolder& program, const std::string& favourites, const std::string& local) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>";
  WriteFile(program.data("gamefavorites.xml"), head + favourites + "</games>\n");
  WriteFile(program.data("gamelocal.xml"), head + local + "</games>\n");
}

std::string Item(const std::string& title, const std::string& address) {
  return "<item><txt>" + title + "</txt><url><![CDATA[" + address + "]]></url></item>";
}

std::map<std::string, std::string> Everything(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFile(e.path());
  return files;
}

}  // namespace

TEST(WholeCollection, MovesToAnotherProgramFolderWholeWhetherOrNotOrvixRunsThereAndTwiceAddsNothing) {
  ScopedWindowManager wm;
  ScopedAccessibilityBus bus;
  const std::string s1 = "20240101120000", s2 = "20240202120000";
  const std::string filesGame = "三件套游戏", aloneGame = "绿色游戏", favourite = "游戏门户";
  const std::string green = MakeSwf(0x22, 0xAA, 0x44, 400, 300);

  // A: a game kept with its files, one kept as its movie alone, a favourite.
  ProgramFolder a;
  a.WriteConfig("about:blank", "OrvixCollectionA");
  KeepGameOfFiles(a, s1);
  WriteFile(a.data("Flash") / (s2 + ".swf"), green);
  WriteLists(a, Item(favourite, "http://games.example/portal.html"),
             Item(filesGame, s1 + ".swf") + Item(aloneGame, s2 + ".swf"));
  const auto aBefore = Everything(a.data());

  // Exported with A not running: done by the command alone.
  TempDir out;
  const fs::path all = out / "collection.orvix";
  RunResult exported = ::Run(a.Command({"--export-collection", all.string()}), bus.Options(), 60s);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "已把 1 个收藏和 2 个下载的游戏导出到“" + all.string() + "”。\n");
  EXPECT_EQ(Everything(a.data()), aBefore);
  // And with A running: A does it, the player's saves read from its storage.
  UserHome home;
  a.Start(home.Options(bus));
  ASSERT_NE(WaitForWindow("OrvixCollectionA", 60s), 0u) << a.Stderr();
  const fs::path fromRunning = out / "from-running.orvix";
  RunResult handed = ::Run(a.Command({"--export-collection", fromRunning.string()}), home.Options(bus), 60s);
  EXPECT_EQ(handed.status, 0) << handed.err;
  EXPECT_EQ(handed.out, "已把 1 个收藏和 2 个下载的游戏导出到“" + fromRunning.string() + "”。\n");
  EXPECT_EQ(ProcessesOf(a.dir() / "orvix"), std::vector<pid_t>{a.process()->pid()});
  a.Stop();

  // B runs, with a game of its own under the first game's stamp.
  ProgramFolder b;
  b.WriteConfig("about:blank", "OrvixCollectionB");
  WriteFile(b.data("Flash") / (s1 + ".swf"), MakeSwf(0x99, 0x11, 0x11, 400, 300));
  WriteLists(b, "", Item("自己的游戏", s1 + ".swf"));
  b.Start(home.Options(bus));
  const unsigned long win = WaitForWindow("OrvixCollectionB", 60s);
  ASSERT_NE(win, 0u) << b.Stderr();
  ASSERT_TRUE(SideListEntry(bus, "OrvixCollectionB", win, "自己的游戏"));

  // Imported into the running B: B does it, and shows it at once.
  RunResult imported = ::Run(b.Command({"--import-collection", all.string()}), home.Options(bus), 60s);
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "已从“" + all.string() + "”导入 1 个收藏和 2 个下载的游戏。\n新的收藏：“" + favourite +
                              "”。\n新的下载游戏：“" + filesGame + "”、“" + aloneGame + "”。\n");
  for (const std::string& entry : {favourite, filesGame, aloneGame})
    EXPECT_TRUE(SideListEntry(bus, "OrvixCollectionB", win, entry)) << entry << " is not in the side list";
  EXPECT_EQ(ReadFile(b.data("Flash") / (s1 + ".swf")), MakeSwf(0x99, 0x11, 0x11, 400, 300));
  EXPECT_EQ(ReadFile(b.data("Flash") / (s1 + "-1.swf")), ReadFile(a.data("Flash") / (s1 + ".swf")));

  // Whole: each game plays in B as it did in A.
  std::string seen;
  ASSERT_TRUE(PlayFromSideList(bus, "OrvixCollectionB", win, filesGame));
  EXPECT_TRUE(
      GameShows(win, "collection-1-files-game", gm::kBackground, gm::kWidth, gm::kHeight, GameShowsAfter(1), &seen))
      << seen;
  ASSERT_TRUE(PlayFromSideList(bus, "OrvixCollectionB", win, aloneGame));
  EXPECT_TRUE(GameAreaShows(win, "#22AA44", "collection-2-alone", &seen)) << seen;

  // Twice: nothing more.
  const auto once = Everything(b.data());
  RunResult again = ::Run(b.Command({"--import-collection", all.string()}), home.Options(bus), 60s);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out.rfind("“" + all.string() + "”里没有这里还没有的游戏，什么都没有添加。\n", 0), 0u) << again.out;
  // A hostile file changes nothing either, and says why.
  WriteFile(out / "hostile.orvix", "PK\x03\x04 no zip at all");
  RunResult hostile =
      ::Run(b.Command({"--import-collection", (out / "hostile.orvix").string()}), home.Options(bus), 60s);
  EXPECT_EQ(hostile.status, 1);
  EXPECT_EQ(hostile.err.rfind("无法导入“" + (out / "hostile.orvix").string() + "”：", 0), 0u) << hostile.err;
  EXPECT_NE(hostile.err.find("什么都没有改动。"), std::string::npos) << hostile.err;
  b.Stop();
  auto withoutEngine = [](std::map<std::string, std::string> files) {
    for (auto it = files.begin(); it != files.end();)
      it = it->first.rfind("WebData/", 0) == 0 || it->first == "Log.dat" ? files.erase(it) : std::next(it);
    return files;
  };
  EXPECT_EQ(withoutEngine(Everything(b.data())), withoutEngine(once));

  // C, not running: the command does it alone, from the collection A
  // wrote while it ran.
  ProgramFolder c;
  c.WriteConfig("about:blank", "OrvixCollectionC");
  RunResult alone = ::Run(c.Command({"--import-collection", fromRunning.string()}), bus.Options(), 60s);
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_TRUE(c.ListsGame("gamelocal.xml", filesGame));
  EXPECT_TRUE(c.ListsGame("gamefavorites.xml", favourite));
  EXPECT_EQ(ReadFile(c.data("Flash") / (s2 + ".swf")), green);
  for (const auto& [name, bytes] : Everything(a.data("Flash"))) {
    if (name != "swf.htm") {
      EXPECT_EQ(ReadFile(c.data("Flash") / name), bytes) << name;
    }
  }
}
