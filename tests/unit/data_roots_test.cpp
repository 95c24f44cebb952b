// Where the program's shipped files and the user's files lie: a portable
// program folder keeps both in its Data/, an installed program (its Data/
// marked by the install) keeps the user's in the XDG data folder, made and
// seeded on first start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "config/ProgramPaths.h"
#include "config/U_Config.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(DataRoots, ChoiceFromTheFacts) {
  struct Case {
    const char* programDir;
    bool installed;
    const char* xdg;
    const char* home;
    const char* user;
  };
  const Case cases[] = {
      // Portable: the user's files stay beside the program, whatever the environment says.
      {"/opt/o/", false, "/x/data", "/home/u", "/opt/o/Data/"},
      {"/opt/o/", false, "", "", "/opt/o/Data/"},
      // Installed: XDG_DATA_HOME when it is absolute, with or without its '/'.
      {"/usr/lib/orvix/", true, "/x/data", "/home/u", "/x/data/orvix/Data/"},
      {"/usr/lib/orvix/", true, "/x/data/", "/home/u", "/x/data/orvix/Data/"},
      // Otherwise the home folder's .local/share; a relative XDG_DATA_HOME is ignored.
      {"/usr/lib/orvix/", true, "", "/home/u", "/home/u/.local/share/orvix/Data/"},
      {"/usr/lib/orvix/", true, "rel/data", "/home/u/", "/home/u/.local/share/orvix/Data/"},
      {"/usr/lib/orvix/", true, "", "/", "/.local/share/orvix/Data/"},
      // No absolute home at all: the shipped root, where writing then fails and says so.
      {"/usr/lib/orvix/", true, "", "", "/usr/lib/orvix/Data/"},
      {"/usr/lib/orvix/", true, "rel", "home/u", "/usr/lib/orvix/Data/"},
  };
  for (const Case& c : cases) {
    DataRoots r = ChooseDataRoots(c.programDir, c.installed, c.xdg, c.home);
    SCOPED_TRACE(std::string(c.programDir) + " installed=" + (c.installed ? "yes" : "no") + " xdg=" + c.xdg +
                 " home=" + c.home);
    EXPECT_EQ(r.shipped, std::string(c.programDir) + "Data/");
    EXPECT_EQ(r.user, c.user);
    EXPECT_EQ(r.installed, c.installed);
  }
}

TEST(DataRoots, WebsiteDataLiesUnderTheUserRoot) {
  struct Case {
    bool installed;
    const char* xdg;
    const char* cache;
    const char* home;
    const char* data;
    const char* cacheDir;
  };
  const Case cases[] = {
      // Portable: inside Data/, whatever the environment says, so the folder carries it.
      {false, "/x/data", "/x/cache", "/home/u", "/opt/o/Data/WebData/", "/opt/o/Data/WebData/cache/"},
      {false, "", "", "", "/opt/o/Data/WebData/", "/opt/o/Data/WebData/cache/"},
      // Installed: beside the user's Data/, the cache in the XDG cache folder.
      {true, "/x/data", "/x/cache", "/home/u", "/x/data/orvix/", "/x/cache/orvix/"},
      {true, "/x/data/", "/x/cache/", "/home/u", "/x/data/orvix/", "/x/cache/orvix/"},
      {true, "", "", "/home/u", "/home/u/.local/share/orvix/", "/home/u/.cache/orvix/"},
      {true, "", "rel/cache", "/home/u", "/home/u/.local/share/orvix/", "/home/u/.cache/orvix/"},
      // No home at all: under the shipped root, where writing fails.
      {true, "", "", "", "/opt/o/Data/WebData/", "/opt/o/Data/WebData/cache/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("installed=") + (c.installed ? "yes" : "no") + " xdg=" + c.xdg + " cache=" + c.cache +
                 " home=" + c.home);
    WebDataRoots w = ChooseWebDataRoots(ChooseDataRoots("/opt/o/", c.installed, c.xdg, c.home), c.cache, c.home);
    EXPECT_EQ(w.data, c.data);
    EXPECT_EQ(w.cache, c.cacheDir);
  }
}

namespace {

// A program folder with a program file and a shipped Data/ of two lists
// and a page; `installed` adds the install's mark.
struct Folder {
  TempDir tmp;
  fs::path program = tmp / "prog/orvix";
  fs::path shipped = tmp / "prog/Data";
  fs::path xdg = tmp / "xdg";
  fs::path user = tmp / "xdg/orvix/Data";
  explicit Folder(bool installed) {
    fs::create_directories(shipped);
    WriteFile(program, "not run");
    WriteFile(shipped / "gamefavorites.xml", "<gamefavorites/>\n");
    WriteFile(shipped / "gamelocal.xml", "<gamelocal/>\n");
    WriteFile(shipped / "top.html", "<p>top</p>");
    if (installed) WriteFile(shipped / std::string(kInstalledMark), "");
  }
};

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(DataRoots, InstalledFirstStartMakesThePrivateUserFolderAndSeedsTheLists) {
  Folder f(true);
  ScopedEnv xdg("XDG_DATA_HOME", f.xdg.string());
  DataRoots r = DataRootsOf(f.program.string());
  EXPECT_TRUE(r.installed);
  EXPECT_EQ(r.shipped, f.shipped.string() + "/");
  EXPECT_EQ(r.user, f.user.string() + "/");

  // Only the user's files: the lists and Flash/, no page, no leftover.
  EXPECT_EQ(Names(f.user), (std::vector<std::string>{"Flash", "gamefavorites.xml", "gamelocal.xml"}));
  EXPECT_TRUE(fs::is_empty(f.user / "Flash"));
  EXPECT_EQ(ReadFile(f.user / "gamefavorites.xml"), "<gamefavorites/>\n");
  EXPECT_EQ(ReadFile(f.user / "gamelocal.xml"), "<gamelocal/>\n");
  for (const fs::path& dir : {f.xdg / "orvix", f.user, f.user / "Flash"}) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
  }
  EXPECT_EQ(Names(f.shipped), (std::vector<std::string>{"gamefavorites.xml", "gamelocal.xml", "installed",
                                                        "top.html"}));
}

TEST(DataRoots, TheUsersFilesAreNeverReplacedAndAMissingListIsSeededAgain) {
  Folder f(true);
  ScopedEnv xdg("XDG_DATA_HOME", f.xdg.string());
  fs::create_directories(f.user);
  WriteFile(f.user / "gamefavorites.xml", "<gamefavorites><item/></gamefavorites>");
  // A link where a list goes counts as the user's file, even when it leads nowhere.
  fs::create_symlink(f.tmp / "nowhere.xml", f.user / "gamelocal.xml");
  DataRootsOf(f.program.string());
  EXPECT_EQ(ReadFile(f.user / "gamefavorites.xml"), "<gamefavorites><item/></gamefavorites>");
  EXPECT_TRUE(fs::is_symlink(f.user / "gamelocal.xml"));
  EXPECT_FALSE(fs::exists(f.tmp / "nowhere.xml"));

  fs::remove(f.user / "gamelocal.xml");
  DataRootsOf(f.program.string());
  EXPECT_EQ(ReadFile(f.user / "gamelocal.xml"), "<gamelocal/>\n");
  EXPECT_EQ(ReadFile(f.user / "gamefavorites.xml"), "<gamefavorites><item/></gamefavorites>");
}

TEST(DataRoots, APortableFolderIsLeftAsItIs) {
  Folder f(false);
  ScopedEnv xdg("XDG_DATA_HOME", f.xdg.string());
  DataRoots r = DataRootsOf(f.program.string());
  EXPECT_FALSE(r.installed);
  EXPECT_EQ(r.user, r.shipped);
  EXPECT_EQ(r.user, f.shipped.string() + "/");
  EXPECT_FALSE(fs::exists(f.xdg));
  EXPECT_FALSE(fs::exists(f.shipped / "Flash"));
}

TEST(DataRoots, AnInstalledProgramsConfigIsTheUsersAndItsFailureNamesThatPath) {
  {
    Folder f(true);
    ScopedEnv xdg("XDG_DATA_HOME", f.xdg.string());
    TConfig c(f.program.string());
    EXPECT_EQ(c.HomePage, "about:blank");
    EXPECT_EQ(ReadFile(f.user / "Config.dat"),
              "[System]\nSoftName=游戏盒子\nUpdatePath=\nHomePage=about:blank\nReportURL=about:blank\nCheckURL=\n");
    EXPECT_FALSE(fs::exists(f.shipped / "Config.dat"));
  }
  {
    // The user's folder cannot be made (a file stands where a folder would
    // go; this holds for root too).
    Folder f(true);
    WriteFile(f.xdg, "a file");
    ScopedEnv xdg("XDG_DATA_HOME", f.xdg.string());
    try {
      TConfig c(f.program.string());
      FAIL() << "no exception";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + f.user.string() + "/Config.dat");
    }
    EXPECT_FALSE(fs::exists(f.shipped / "Config.dat"));
  }
}
