// Start-up cleaning: the download folders and temporary list files that an
// interrupted run left go; nothing of another form, place or type does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "library/Leftovers.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(Leftovers, OnlyTheTemporaryFormsInTheirOwnFolderGo) {
  enum Kind { Folder, File, LinkToFolder, LinkToFile };
  struct Case {
    const char* path;  // inside the data root
    Kind kind;
    bool goes;
  } cases[] = {
      {"Flash/.orvix-download-a1B2c3", Folder, true},
      {"Flash/.orvix-download-000000", Folder, true},
      {"Flash/.orvix-download-a1B2c", Folder, false},
      {"Flash/.orvix-download-a1B2c3d", Folder, false},
      {"Flash/.orvix-download-a1B_c3", Folder, false},
      {"Flash/orvix-download-a1B2c3", Folder, false},
      {"Flash/.orvix-download-Z9Z9Z9", File, false},
      {"Flash/.orvix-download-L1nk00", LinkToFolder, false},
      {"Flash/game/.orvix-download-a1B2c3", Folder, false},
      {".orvix-download-a1B2c3", Folder, false},
      {".gamefavorites.xml.tmp-Ab12Cd", File, true},
      {".gamelocal.xml.tmp-000000", File, true},
      {".gamelocal.xml.tmp-00000", File, false},
      {".gamelocal.xml.tmp-0000000", File, false},
      {".gamelocal.xml.tmp-ABCDEF", Folder, false},
      {".gamelocal.xml.tmp-L1nk00", LinkToFile, false},
      {"gamelocal.xml.tmp-ABCDEF", File, false},
      {".Config.dat.tmp-ABCDEF", File, false},
      {"Flash/.gamelocal.xml.tmp-ABCDEF", File, false},
      {"gamelocal.xml", File, false},
      {"Flash/20240101000000.swf", File, false},
      {"Flash/swf.htm", File, false},
  };
  TempDir root, outside;
  fs::create_directories(outside / "folder");
  WriteFile(outside / "folder" / "kept.swf", "outside");
  WriteFile(outside / "file", "outside");
  for (const Case& c : cases) {
    fs::path p = root / c.path;
    fs::create_directories(p.parent_path());
    switch (c.kind) {
      case Folder:
        fs::create_directory(p);
        WriteFile(p / "movie", "part");  // a transfer under way
        break;
      case File:
        WriteFile(p, "part");
        break;
      case LinkToFolder:
        fs::create_directory_symlink(outside / "folder", p);
        break;
      case LinkToFile:
        fs::create_symlink(outside / "file", p);
        break;
    }
  }
  RemoveLeftovers(root.str() + "/");
  for (const Case& c : cases)
    EXPECT_EQ(!fs::exists(fs::symlink_status(root / c.path)), c.goes) << c.path;
  EXPECT_EQ(ReadFile(outside / "folder" / "kept.swf"), "outside");
  EXPECT_EQ(ReadFile(outside / "file"), "outside");

  // A data root without Flash/, or none at all, is no failure.
  fs::remove_all(root / "Flash");
  RemoveLeftovers(root.str() + "/");
  RemoveLeftovers((root / "missing/").string());
}

// A game's download leaves its movie, its folder of further files and the
// metadata waiting beside the movie: all go with the folder, and a link
// among the files is removed as a link.
TEST(Leftovers, AGamesDownloadGoesWithEverythingInIt) {
  TempDir root, outside;
  WriteFile(outside / "precious", "precious");
  const fs::path temp = root / "Flash/.orvix-download-Ab12Cd";
  fs::create_directories(temp / "files");
  WriteFile(temp / "movie", "part");
  WriteFile(temp / "movie.json", "{}");
  WriteFile(temp / "files/0000-a.png", "png");
  fs::create_symlink(outside / "precious", temp / "files/0001-link");
  fs::create_directory_symlink(outside.path(), temp / "files/0002-folder");
  WriteFile(root / "Flash/20240131235959.swf", "kept");
  fs::create_directories(root / "Flash/20240131235959.files");
  RemoveLeftovers(root.str() + "/");
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(ReadFile(outside / "precious"), "precious");
  EXPECT_TRUE(fs::exists(root / "Flash/20240131235959.swf"));
  EXPECT_TRUE(fs::exists(root / "Flash/20240131235959.files"));
}
