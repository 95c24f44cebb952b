// The program as `cmake --install` lays it out in a prefix of its own, made
// read-only and started by a normal user: what it installs, where the user's
// files go, and that it collects a game there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "library/GameList.h"
#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Root's tests run the program as `nobody`, who owns nothing but the test's
// home folder; anyone else runs it as themselves.
constexpr uid_t kNobody = 65534;
const int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

std::map<std::string, std::string> DesktopEntry(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(ReadFile(file));
  std::string line;
  while (std::getline(in, line))
    if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  return keys;
}

// Width and height from a PNG file's IHDR chunk; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const fs::path& file) {
  const std::string b = ReadFile(file);
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return {0, 0};
  auto be32 = [&](std::size_t at) {
    int v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Every entry under `dir` with its kind, size, time and mode, so that any
// write shows as a difference.
std::string Listing(const fs::path& dir) {
  RunResult r = ::Run({"find", dir.string(), "-printf", "%P %y %s %T@ %m\n"});
  std::istringstream in(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (auto& l : lines) all += l + "\n";
  return all;
}

class InstalledProgram : public testing::Test {
 protected:
  void SetUp() override {
    // The program's user must reach the prefix and its home inside.
    ::chmod(tmp_.str().c_str(), 0755);
    RunResult r = ::Run({ORVIX_CMAKE, "--install", ORVIX_BINARY_DIR, "--prefix", prefix_.string()}, {}, 120s);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    fs::create_directories(home_ / "run");
    ::chmod((home_ / "run").c_str(), 0700);
    if (::geteuid() == 0) {
      ASSERT_EQ(::Run({"chown", "-R", std::to_string(kNobody) + ":" + std::to_string(kNobody), home_.string()}).status,
                0);
      runAs_ = {"setpriv", "--reuid=" + std::to_string(kNobody), "--regid=" + std::to_string(kNobody),
                "--clear-groups", "--"};
    }
    env_ = {{"HOME", home_.string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_RUNTIME_DIR", (home_ / "run").string()},
            {"XDG_CONFIG_HOME", (home_ / ".config").string()},
            {"XDG_CACHE_HOME", (home_ / ".cache").string()}};
  }
  void TearDown() override {
    if (program_ && program_->running()) {
      program_->kill(SIGTERM);
      if (!program_->wait(10s)) program_->kill(SIGKILL);
      program_->wait(5s);
    }
  }

  fs::path Installed(const std::string& rel) const { return prefix_ / rel; }
  fs::path UserData(const std::string& rel = "") const { return home_ / "data/orvix/Data" / rel; }
  void MakeReadOnly() { ASSERT_EQ(::Run({"chmod", "-R", "a-w", prefix_.string()}).status, 0); }
  // Files the test writes into the user's folder become the user's own.
  void GiveToUser(const fs::path& p) {
    if (::geteuid() == 0) ::Run({"chown", "-R", std::to_string(kNobody) + ":" + std::to_string(kNobody), p.string()});
  }

  // Starts the launcher on PATH as the user, on `bus`.
  void Start(const ScopedAccessibilityBus& bus) {
    ProcessOptions o = bus.Options();
    o.workingDir = home_.string();
    o.stderrFile = (tmp_ / "stderr.txt").string();
    program_ = std::make_unique<Process>(bus.Command({Installed("bin/orvix").string()}), o);
  }
  void Stop() {
    program_->kill(SIGTERM);
    ASSERT_TRUE(program_->wait(20s)) << "the program did not end";
  }
  std::string Stderr() const { return fs::exists(tmp_ / "stderr.txt") ? ReadFile(tmp_ / "stderr.txt") : ""; }

  TempDir tmp_;
  fs::path prefix_ = tmp_ / "prefix";
  fs::path home_ = tmp_ / "home";
  std::vector<std::string> runAs_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<Process> program_;
};

}  // namespace

TEST_F(InstalledProgram, LaysOutProgramPagesLauncherMenuEntryAndIcon) {
  // The launcher links to the program, whose folder holds its shipped Data/.
  ASSERT_TRUE(fs::is_symlink(Installed("bin/orvix")));
  EXPECT_EQ(fs::canonical(Installed("bin/orvix")), fs::canonical(Installed("lib/orvix/orvix")));
  EXPECT_EQ(::access(Installed("bin/orvix").c_str(), X_OK), 0);
  for (const char* f : {"top.html", "left.html", "Flash/swf.htm", "pages/collect.svg", "ruffle/ruffle.js",
                        "installed"})
    EXPECT_TRUE(fs::is_regular_file(Installed("lib/orvix/Data/") / f)) << f;
  // The lists are the shipped empty ones, not the build folder's; no
  // settings, log or movie of whoever built it.
  for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
    EXPECT_EQ(ReadFile(Installed("lib/orvix/Data/") / list),
              ReadFile(fs::path(ORVIX_SOURCE_DIR) / "Data" / list))
        << list;
  for (const char* absent : {"Config.dat", "Log.dat"})
    EXPECT_FALSE(fs::exists(Installed("lib/orvix/Data/") / absent)) << absent;
  std::vector<std::string> movies;
  for (auto& e : fs::directory_iterator(Installed("lib/orvix/Data/Flash")))
    movies.push_back(e.path().filename().string());
  EXPECT_EQ(movies, std::vector<std::string>{"swf.htm"});

  const fs::path entry = Installed("share/applications/orvix.desktop");
  RunResult valid = ::Run({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  auto keys = DesktopEntry(entry);
  EXPECT_EQ(keys["Type"], "Application");
  EXPECT_EQ(keys["Name"], "Orvix");
  EXPECT_EQ(keys["Name[zh_CN]"], "游戏盒子");
  // The launcher, with the files or addresses the desktop hands it.
  EXPECT_EQ(keys["Exec"], Installed("bin/orvix").string() + " %U");
  EXPECT_EQ(keys["Icon"], "orvix");
  EXPECT_EQ(keys["Categories"], "Game;");
  EXPECT_EQ(keys["Terminal"], "false");

  // The icon in each size is the window's game pad: its body's colour at
  // the centre, nothing in the corners.
  for (int size : kIconSizes) {
    const std::string s = std::to_string(size);
    const fs::path png = Installed("share/icons/hicolor/" + s + "x" + s + "/apps/orvix.png");
    ASSERT_EQ(PngSize(png), std::make_pair(size, size)) << png;
    EXPECT_EQ(PixelAt(png.string(), size / 2, size / 2), "#7361B0") << png;
    RunResult corner = ::Run({"convert", png.string(), "-crop", "1x1+0+0", "-format", "%[fx:a]", "info:"});
    EXPECT_EQ(corner.out, "0") << png;
  }
}

// A file manager offers Orvix for Flash movies and Ruffle bundles: the menu
// entry declares their types and takes files and addresses, the install
// registers the bundles' type, and it has brought the desktop and MIME
// databases of the prefix up to date.
TEST_F(InstalledProgram, OffersItselfForFlashMoviesOnTheDesktop) {
  const fs::path entry = Installed("share/applications/orvix.desktop");
  RunResult valid = ::Run({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  auto keys = DesktopEntry(entry);
  EXPECT_EQ(keys["MimeType"],
            "application/x-shockwave-flash;application/vnd.adobe.flash.movie;application/x-ruffle-bundle;");
  const std::string exec = keys["Exec"];
  ASSERT_GE(exec.size(), 3u);
  EXPECT_EQ(exec.substr(exec.size() - 3), " %U");
  const fs::path cache = Installed("share/applications/mimeinfo.cache");
  ASSERT_TRUE(fs::exists(cache));
  const std::string text = ReadFile(cache);
  for (const char* type :
       {"application/x-shockwave-flash=", "application/vnd.adobe.flash.movie=", "application/x-ruffle-bundle="}) {
    auto at = text.find(type);
    ASSERT_NE(at, std::string::npos) << type << "\n" << text;
    EXPECT_NE(text.substr(at, text.find('\n', at) - at).find("orvix.desktop"), std::string::npos) << type;
  }
  // Ruffle bundles are a type of the prefix's MIME database, known by their
  // name.
  const fs::path globs = Installed("share/mime/globs2");
  ASSERT_TRUE(fs::exists(globs)) << "the install did not bring the MIME database up to date";
  EXPECT_NE(ReadFile(globs).find(":application/x-ruffle-bundle:*.ruf"), std::string::npos) << ReadFile(globs);
}

TEST_F(InstalledProgram, FirstStartKeepsTheUsersFilesInTheirDataFolderAndWritesNothingInstalled) {
  MakeReadOnly();
  const std::string before = Listing(prefix_);
  ScopedAccessibilityBus bus(runAs_, env_);
  Start(bus);
  ASSERT_NE(WaitForWindow("游戏盒子", 60s), 0u) << Stderr();
  Stop();

  EXPECT_EQ(ReadFile(UserData("Config.dat")),
            "[System]\nSoftName=游戏盒子\nUpdatePath=\nHomePage=about:blank\nReportURL=about:blank\nCheckURL=\n");
  for (const char* list : {"gamefavorites.xml", "gamelocal.xml"})
    EXPECT_EQ(ReadFile(UserData(list)), ReadFile(Installed("lib/orvix/Data/") / list)) << list;
  EXPECT_TRUE(fs::is_directory(UserData("Flash")));
  struct stat st {};
  ASSERT_EQ(::stat(UserData().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  if (::geteuid() == 0) {
    EXPECT_EQ(st.st_uid, kNobody);
  }
  EXPECT_EQ(Listing(prefix_), before);
}

// The catalogue lies under the prefix's share/locale, the pages' tables
// beside the shipped pages; an English user gets both.
TEST_F(InstalledProgram, SpeaksTheUsersLanguageFromTheInstalledCatalogue) {
  EXPECT_TRUE(fs::is_regular_file(Installed("share/locale/en/LC_MESSAGES/orvix.mo")));
  for (const char* table : {"texts/en.js", "texts/zh_CN.js"})
    EXPECT_TRUE(fs::is_regular_file(Installed("lib/orvix/Data/") / table)) << table;
  MakeReadOnly();
  env_["LANG"] = "en_US.UTF-8";
  ScopedAccessibilityBus bus(runAs_, env_);
  Start(bus);
  ASSERT_NE(WaitForWindow("游戏盒子", 60s), 0u) << Stderr();
  for (const char* text : {"Check for updates", "Favourite games", "Collect"})
    EXPECT_TRUE(FindElement(bus, "游戏盒子", ElementBy::Text, text, 60s)) << text << "\n" << Stderr();
  Stop();
}

TEST_F(InstalledProgram, CollectsTheHomePageIntoTheUsersFavourites) {
  HttpServer server;
  server.Add("/game.html", "text/html",
             "<html><head><title>Installed Game</title></head><body>"
             "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>");
  server.Add("/loaded", "text/plain", "ok");
  // The user's own settings and favourites are there already; the list of
  // downloaded games is not, and is seeded beside them.
  fs::create_directories(UserData());
  WriteFile(UserData("Config.dat"), "[System]\nSoftName=OrvixInstalled\nUpdatePath=\nHomePage=" +
                                        server.Url("/game.html") + "\nReportURL=about:blank\nCheckURL=\n");
  WriteFile(UserData("gamefavorites.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>Kept Favourite</txt>"
            "<url>http://127.0.0.1:1/kept.html</url></item></games>\n");
  GiveToUser(home_ / "data");
  const std::string config = ReadFile(UserData("Config.dat"));
  MakeReadOnly();
  const std::string before = Listing(prefix_);

  ScopedAccessibilityBus bus(runAs_, env_);
  Start(bus);
  const unsigned long win = WaitForWindow("OrvixInstalled", 60s);
  ASSERT_NE(win, 0u) << Stderr();
  ASSERT_TRUE(WaitUntil([&] { return !server.Requests("/loaded").empty(); }, 60s)) << Stderr();
  EXPECT_EQ(ReadFile(UserData("Config.dat")), config);
  EXPECT_EQ(ReadFile(UserData("gamelocal.xml")), ReadFile(Installed("lib/orvix/Data/gamelocal.xml")));
  // The side list shows the user's favourites, not the shipped empty list.
  EXPECT_TRUE(FindElement(bus, "OrvixInstalled", ElementBy::Text, "Kept Favourite"));

  auto collect = FindElement(bus, "OrvixInstalled", ElementBy::Id, "Collect");
  ASSERT_TRUE(collect) << "the header's Collect button did not show on the accessibility bus";
  ASSERT_TRUE(ClickAt(*collect));
  ASSERT_TRUE(FindElement(bus, "OrvixInstalled", ElementBy::Text, "该游戏收藏成功！", 20s))
      << "no \"该游戏收藏成功！\" after clicking Collect: is the header's Collect wired to the game library?";
  // The message box carries the program's title too; it is the other window.
  unsigned long box = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (unsigned long id : VisibleWindowsNamed("OrvixInstalled"))
          if (id != win) box = id;
        return box != 0;
      },
      10s));
  ASSERT_EQ(::Run({"xdotool", "windowfocus", "--sync", std::to_string(box), "key", "Return"}).status, 0);

  // The entry is saved once the box is closed.
  const std::string address = server.Url("/game.html");
  std::optional<std::size_t> at;
  WaitUntil(
      [&] {
        try {
          at = TGameList::Load(UserData("gamefavorites.xml").string()).FindAddress(address);
        } catch (const std::exception&) {
        }
        return at.has_value();
      },
      20s);
  ASSERT_TRUE(at) << ReadFile(UserData("gamefavorites.xml"));
  TGameList favourites = TGameList::Load(UserData("gamefavorites.xml").string());
  EXPECT_EQ(favourites.Title(*at), "Installed Game");
  EXPECT_EQ(favourites.FindTitle("Kept Favourite"), std::optional<std::size_t>(0));
  Stop();
  EXPECT_EQ(Listing(prefix_), before);
}
