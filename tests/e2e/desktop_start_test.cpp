// Orvix started from the desktop as a user starts it: with movie files and
// addresses on its command line, a second time while it runs, with nothing
// set up at all, and with arguments it cannot open.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "library/GameList.h"
#include "tests/e2e/DesktopStart.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Swf.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// Written to the config as SoftName and then used to find the window. Plain letters match
// themselves in the window search's regular expression.
const char* const kTitle = "OrvixDesktop";
}  // namespace

TEST(FromTheDesktop, AStartPlaysItsMovieAndLaterStartsHandTheirsToIt) {
  ScopedWindowManager wm;
  HttpServer server;
  server.Add("/page.html", "text/html",
             "<html><head><title>web page</title></head><body style='background:#0000FF'></body></html>");
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  const std::string red = MakeSwf(0xCC, 0x22, 0x22, 400, 300), green = MakeSwf(0x22, 0xAA, 0x44, 400, 300);
  WriteFile(files / "red.swf", red);
  const std::string game = "绿色 游戏";
  WriteFile(files / (game + ".swf"), green);

  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {(files / "red.swf").string()});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#CC2222", "desktop-1-opened-movie", &seen)) << seen << program.Stderr();

  // Later starts, from another folder: a movie by a relative path, then an
  // address. Each hands over, ends with 0, and its tab opens in the first.
  ProcessOptions later = bus.Options();
  later.workingDir = files.str();
  RunResult second = ::Run(program.Command({game + ".swf"}), later, 60s);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(GameAreaShows(win, "#22AA44", "desktop-2-second-start", &seen)) << seen;
  RunResult third = ::Run(program.Command({server.Url("/page.html")}), later, 60s);
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_TRUE(WaitUntil([&] { return !server.Requests("/page.html").empty(); }, 30s));
  EXPECT_TRUE(GameAreaShows(win, "#0000FF", "desktop-3-third-start", &seen)) << seen;
  // One program process throughout.
  EXPECT_EQ(ProcessesOf(program.dir() / "orvix"), std::vector<pid_t>{program.process()->pid()});

  // Back to the movie's tab, where 下载 keeps it.
  const WindowGeometry g = GeometryOf(win);
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  ASSERT_TRUE(GameAreaShows(win, "#22AA44", "desktop-4-back-to-the-movie", &seen)) << seen;
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 60s);
  ASSERT_TRUE(download) << "下载 is not live in the movie's tab";
  ASSERT_TRUE(ClickAt(*download));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return program.ListsGame("gamelocal.xml", game); }, 20s));
  auto movies = program.Movies();
  ASSERT_EQ(movies.size(), 1u);
  EXPECT_TRUE(std::regex_match(movies[0], std::regex(R"(\d{14}\.swf)"))) << movies[0];
  EXPECT_EQ(ReadFile(program.data("Flash") / movies[0]), green);
  // With the picture of the movie as its tab showed it.
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(program.data("Flash") / (movies[0].substr(0, 14) + ".png")); }, 20s));
  EXPECT_EQ(ReadFile(files / (game + ".swf")), green);

  // The kept copy plays from the side list, with the user's file gone and
  // the tab that showed it closed.
  fs::remove(files / (game + ".swf"));
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+w"));
  ASSERT_TRUE(WaitUntil([&] { return PixelAt(Screenshot("desktop-5-closed"), g.x + 500, g.y + 250) != "#22AA44"; },
                        20s));
  auto entry = SideListEntry(bus, kTitle, win, game);
  ASSERT_TRUE(entry) << "the side list does not show the kept game";
  ASSERT_TRUE(ClickAt(*entry));
  EXPECT_TRUE(GameAreaShows(win, "#22AA44", "desktop-6-kept-copy", &seen)) << seen;
  EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
}

TEST(FromTheDesktop, WithNothingSetTheStartPageShowsWhereConfigDatIs) {
  ScopedWindowManager wm;
  ProgramFolder program;  // a first run: no Config.dat yet
  ScopedAccessibilityBus bus;
  program.Start(bus.Options());
  const unsigned long win = WaitForWindow("游戏盒子", 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  // fs::canonical throws when the file is missing, so this also requires that the program has
  // created Config.dat by the time its window shows.
  const std::string config = fs::canonical(program.data("Config.dat")).string();
  auto path = FindElement(bus, "游戏盒子", ElementBy::Text, config, 60s);
  ASSERT_TRUE(path) << "the start page does not show " << config;
  ASSERT_TRUE(FindElement(bus, "游戏盒子", ElementBy::Text, "欢迎使用游戏盒子", 5s));
  // The pixel below is read once, without a retry, so the page gets a second to finish painting
  // after its text is on the bus.
  std::this_thread::sleep_for(1s);
  const std::string shot = Screenshot("desktop-start-page");
  const WindowGeometry g = GeometryOf(win);
  // The page's own colour beside its text box: not an empty white page.
  EXPECT_EQ(PixelAt(shot, g.x + 200, g.y + 300), "#D3C6E1");
  EXPECT_EQ(ReadFile(program.data("Config.dat")),
            "[System]\nSoftName=游戏盒子\nUpdatePath=\nHomePage=about:blank\nReportURL=about:blank\nCheckURL=\n");
}

TEST(FromTheDesktop, WhatCannotBeOpenedIsRefusedByName) {
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  WriteFile(files / "page.swf", "<html>not a movie</html>");
  fs::create_directory(files / "games");
  WriteFile(files / "huge.swf", "FWS\x08");
  fs::resize_file(files / "huge.swf", std::uint64_t{2} << 30);
  ASSERT_EQ(mkfifo((files / "pipe.swf").c_str(), 0600), 0);
  WriteFile(files / "broken.ruf", "not a zip archive");
  fs::create_directories(files / "evil/content");
  WriteFile(files / "evil/ruffle-bundle.toml", "[bundle]\nname = \"Evil\"\nurl = \"javascript:alert(1)\"\n");

  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {"nothing-here.swf"});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "找不到文件“nothing-here.swf”。")) << program.Stderr();
  EXPECT_NE(program.Stderr().find("orvix: 找不到文件“nothing-here.swf”。"), std::string::npos) << program.Stderr();

  struct Case {
    std::string given, message;
  };
  const std::string pagePath = (files / "page.swf").string();
  const Case cases[] = {
      {"missing.swf", "找不到文件“missing.swf”。"},
      {"games", "“games”是一个文件夹，不是 Flash 游戏文件。"},
      {"page.swf", "“page.swf”不是 Flash 游戏文件（SWF）。"},
      {"file://" + pagePath, "“file://" + pagePath + "”不是 Flash 游戏文件（SWF）。"},
      {"pipe.swf", "“pipe.swf”不是普通文件，不能作为 Flash 游戏打开。"},
      {"/proc/self/mem", "无法读取文件“/proc/self/mem”。"},
      {"huge.swf", "文件“huge.swf”太大（2 GiB 或更大），不能作为 Flash 游戏打开。"},
      {"javascript:alert(1)",
       "无法打开“javascript:alert(1)”：只能打开 http 或 https 网页地址和本地的 Flash 游戏文件（.swf）。"},
      {"orvix://flash/x.swf",
       "无法打开“orvix://flash/x.swf”：只能打开 http 或 https 网页地址和本地的 Flash 游戏文件（.swf）。"},
      {"broken.ruf",
       "无法打开游戏包“broken.ruf”：is not a zip archive, or one cut short (its central directory is missing)。"},
      {"evil",
       "无法打开游戏包“evil”：“ruffle-bundle.toml” bundle.url uses the scheme javascript:, which Orvix does not open "
       "(a bundle's url is file:///<path in content/> or http(s))。"},
  };
  ProcessOptions later = bus.Options();
  later.workingDir = files.str();
  for (const Case& c : cases) {
    RunResult r = ::Run(program.Command({c.given}), later, 60s);
    EXPECT_EQ(r.status, 1) << c.given;
    EXPECT_EQ(r.err, "orvix: " + c.message + "\n") << c.given;
    EXPECT_TRUE(AnswerMessageBox(bus, kTitle, win, c.message)) << c.given;
  }
  // Nothing changed: no list entry, no movie, the one program still runs.
  EXPECT_TRUE(program.Movies().empty());
  EXPECT_EQ(ReadFile(program.data("gamelocal.xml")), ReadFile(fs::path(ORVIX_SOURCE_DIR) / "Data/gamelocal.xml"));
  EXPECT_EQ(ProcessesOf(program.dir() / "orvix"), std::vector<pid_t>{program.process()->pid()});
  Screenshot("desktop-refused");

  // --help, --version and a wrong option need neither display nor bus.
  ProcessOptions bare;
  bare.env = {{"DISPLAY", std::nullopt}, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
  RunResult help = ::Run(program.Command({"--help"}), bare);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("用法：orvix"), std::string::npos) << help.out;
  RunResult version = ::Run(program.Command({"x.swf", "--version"}), bare);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("orvix ") + ORVIX_VERSION + "\n");
  RunResult wrong = ::Run(program.Command({"--frobnicate"}), bare);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("--frobnicate"), std::string::npos) << wrong.err;
  EXPECT_TRUE(wrong.out.empty());
}

// However much one start hands over, it opens a bounded number of tabs,
// and everything it refuses is told in one message box.
TEST(FromTheDesktop, OneStartOpensAtMostTwentyTabsAndRefusesInOneBox) {
  ScopedWindowManager wm;
  HttpServer server;
  const int kGiven = 22;
  for (int i = 1; i <= kGiven; ++i)
    server.Add("/p" + std::to_string(i) + ".html", "text/html", "<html><body>page</body></html>");
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  ScopedAccessibilityBus bus;
  ProcessOptions options = bus.Options();
  options.workingDir = files.str();
  auto otherBoxes = [&](unsigned long win) {
    int n = 0;
    for (unsigned long id : VisibleWindowsNamed(kTitle)) n += id != win && GeometryOf(id).width > 100;
    return n;
  };

  // The first start: two refusals, one box.
  program.Start(options, {"a.swf", "b.swf"});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "找不到文件“a.swf”。\n找不到文件“b.swf”。")) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return otherBoxes(win) == 0; }, 10s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(otherBoxes(win), 0) << "a second box";

  // A later start with 22 addresses and two missing files: 20 tabs, one box.
  std::vector<std::string> given;
  for (int i = 1; i <= kGiven; ++i) {
    given.push_back(server.Url("/p" + std::to_string(i) + ".html"));
    if (i == 5) given.push_back("c.swf");
  }
  given.push_back("d.swf");
  RunResult later = ::Run(program.Command(given), options, 120s);
  EXPECT_EQ(later.status, 1);
  EXPECT_EQ(later.err,
            "orvix: 找不到文件“c.swf”。\norvix: 找不到文件“d.swf”。\n"
            "orvix: 一次最多打开 20 个标签页，另有 2 个没有打开。\n");
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win,
                               "找不到文件“c.swf”。\n找不到文件“d.swf”。\n一次最多打开 20 个标签页，另有 2 个没有打开。"))
      << program.Stderr();
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (int i = 1; i <= 20; ++i)
          if (server.Requests("/p" + std::to_string(i) + ".html").empty()) return false;
        return true;
      },
      120s));
  ASSERT_TRUE(WaitUntil([&] { return otherBoxes(win) == 0; }, 10s));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(otherBoxes(win), 0) << "a second box";
  EXPECT_TRUE(server.Requests("/p21.html").empty());
  EXPECT_TRUE(server.Requests("/p22.html").empty());
  EXPECT_TRUE(program.process()->running()) << program.Stderr();
}

// A file name or an address need not be text. What the window shows of
// them (and the accessibility bus reads, and a later start hands over) is
// their display form; the file is still read by its real name and the
// address still asked for as given.
TEST(FromTheDesktop, NamesThatAreNoTextShowInTheirDisplayForm) {
  ScopedWindowManager wm;
  HttpServer server;
  server.Add("/p%FF.html", "text/html",
             "<html><head><title>bytes page</title></head><body style='background:#0000FF'></body></html>");
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  const std::string movie = MakeSwf(0xCC, 0x22, 0x22, 400, 300);
  WriteFile(files / "bad\xFF\xFE.swf", movie);
  const std::string shown = "bad\uFFFD\uFFFD";

  ScopedAccessibilityBus bus;
  program.Start(bus.Options(), {(files / "bad\xFF\xFE.swf").string()});
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  std::string seen;
  ASSERT_TRUE(GameAreaShows(win, "#CC2222", "bytes-1-movie", &seen)) << seen << program.Stderr();
  // A screen reader reads the window: the tab is there under its shown name.
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Text, shown, 60s)) << program.Stderr();
  ASSERT_TRUE(program.process()->running()) << program.Stderr();

  // 下载 keeps the movie under that name.
  auto download = FindElement(bus, kTitle, ElementBy::Id, "Down_active_click", 60s);
  ASSERT_TRUE(download) << "下载 is not live in the movie's tab";
  ASSERT_TRUE(ClickAt(*download));
  ASSERT_TRUE(AnswerMessageBox(bus, kTitle, win, "该游戏下载成功！")) << program.Stderr();
  ASSERT_TRUE(WaitUntil([&] { return program.ListsGame("gamelocal.xml", shown); }, 20s));
  ASSERT_EQ(program.Movies().size(), 1u);
  EXPECT_EQ(ReadFile(program.data("Flash") / program.Movies()[0]), movie);

  // Handed over by later starts: an address asks for its bytes, a missing
  // file is refused by its shown name, on the starter's standard error and
  // in the window.
  ProcessOptions later = bus.Options();
  later.workingDir = files.str();
  RunResult address = ::Run(program.Command({server.Url("/p") + "\xFF.html"}), later, 60s);
  EXPECT_EQ(address.status, 0) << address.err;
  EXPECT_TRUE(WaitUntil([&] { return !server.Requests("/p%FF.html").empty(); }, 30s)) << program.Stderr();
  EXPECT_TRUE(GameAreaShows(win, "#0000FF", "bytes-2-address", &seen)) << seen;
  RunResult missing = ::Run(program.Command({"missing\xFF.swf"}), later, 60s);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "orvix: 找不到文件“missing\uFFFD.swf”。\n");
  EXPECT_TRUE(AnswerMessageBox(bus, kTitle, win, "找不到文件“missing\uFFFD.swf”。")) << program.Stderr();
  EXPECT_TRUE(FindElement(bus, kTitle, ElementBy::Text, "bytes page", 30s));
  EXPECT_TRUE(program.process()->running()) << program.Stderr();
  EXPECT_EQ(ProcessesOf(program.dir() / "orvix"), std::vector<pid_t>{program.process()->pid()});
  EXPECT_TRUE(!fs::exists(program.data("Log.dat")) || ReadFile(program.data("Log.dat")).empty())
      << ReadFile(program.data("Log.dat"));
  // Nothing reached GTK, Pango or GVariant that they had to warn about.
  for (const std::string& said : {program.Stderr(), address.err})
    for (const char* warning : {"WARNING", "CRITICAL", "UTF-8"})
      EXPECT_EQ(said.find(warning), std::string::npos) << said;
}

// Dropped on the window from another program, a movie, a bundle and a link
// open as they would from the command line.
TEST(FromTheDesktop, FilesAndLinksDroppedFromAnotherProgramOpen) {
  ScopedWindowManager wm;
  HttpServer server;
  server.Add("/page.html", "text/html",
             "<html><head><title>dropped page</title></head><body style='background:#0000FF'></body></html>");
  ProgramFolder program;
  program.WriteConfig("about:blank", kTitle);
  TempDir files;
  WriteFile(files / "dropped.swf", MakeSwf(0xAA, 0x22, 0xAA, 400, 300));
  {
    // A Ruffle bundle, dropped like a movie.
    const std::string info = "[bundle]\nname = \"dropped bundle\"\nurl = \"file:///game.swf\"\n";
    const std::string movie = MakeSwf(0x22, 0xAA, 0xAA, 400, 300);
    int err = 0;
    zip_t* z = zip_open((files / "dropped.ruf").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    zip_file_add(z, "ruffle-bundle.toml", zip_source_buffer(z, info.data(), info.size(), 0), 0);
    zip_file_add(z, "content/game.swf", zip_source_buffer(z, movie.data(), movie.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
  }
  program.Start();
  const unsigned long win = WaitForWindow(kTitle, 60s);
  ASSERT_NE(win, 0u) << program.Stderr();
  const WindowGeometry g = GeometryOf(win);

  Process source({ORVIX_DRAG_SOURCE, "file://" + (files / "dropped.swf").string(),
                  "file://" + (files / "dropped.ruf").string(), server.Url("/page.html")});
  const unsigned long from = WaitForWindow("drag source", 30s);
  ASSERT_NE(from, 0u);
  const WindowGeometry s = GeometryOf(from);
  const std::string sx = std::to_string(s.x + s.width / 2), sy = std::to_string(s.y + s.height / 2);
  const std::string tx = std::to_string(g.x + 500), ty = std::to_string(g.y + 250);
  ASSERT_EQ(::Run({"xdotool", "mousemove", "--sync", sx, sy, "sleep", "0.3", "mousedown", "1", "sleep", "0.2",
                   "mousemove", "--sync", std::to_string(s.x + s.width / 2 + 20), sy, "sleep", "0.3", "mousemove",
                   "--sync", tx, ty, "sleep", "0.5", "mousemove", "--sync", std::to_string(g.x + 510), ty, "sleep",
                   "0.5", "mouseup", "1"})
                .status,
            0);
  // Both open, in their order: the page's tab last and active.
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/page.html").empty(); }, 30s)) << program.Stderr();
  std::string seen;
  EXPECT_TRUE(GameAreaShows(win, "#0000FF", "desktop-drop-1-link", &seen)) << seen;
  ASSERT_TRUE(ClickAt({g.x + 500, g.y + 250}));
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  EXPECT_TRUE(GameAreaShows(win, "#22AAAA", "desktop-drop-2-bundle", &seen)) << seen;
  ASSERT_TRUE(TypeKeys("ctrl+shift+Tab"));
  EXPECT_TRUE(GameAreaShows(win, "#AA22AA", "desktop-drop-3-movie", &seen)) << seen;
}
