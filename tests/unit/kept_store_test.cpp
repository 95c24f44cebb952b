// Storing a fetched game beside the others and taking it away, on real
// folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "library/KeptGame.h"
#include "library/KeptStore.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A download's temporary folder with a movie and, when `files` is given,
// a folder of further files.
FetchedGame Fetched(const fs::path& temp, const std::string& movie, std::vector<std::string> files,
                    const std::string& metadata) {
  fs::create_directories(temp);
  WriteFile(temp / "movie", movie);
  FetchedGame g{(temp / "movie").string(), "", metadata};
  if (!files.empty()) {
    fs::create_directories(temp / "files");
    for (const std::string& f : files) WriteFile(temp / "files" / f, "bytes of " + f);
    g.files = (temp / "files").string();
  }
  return g;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(KeptStore, AGameMovesIntoPlaceUnderAStampOfItsOwn) {
  TempDir root;
  const fs::path flash = root / "Flash";
  fs::create_directories(flash);
  const std::string folder = flash.string() + "/";
  const std::string stamp = "20240131235959";

  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t1", "m1", {"0000-a.png", "0001-b.xml"}, "{\"version\": 1}"),
                             folder, stamp, ".swf"),
            "20240131235959.swf");
  EXPECT_EQ(Names(flash), (Strings{"20240131235959.files", "20240131235959.files/0000-a.png",
                                   "20240131235959.files/0001-b.xml", "20240131235959.json",
                                   "20240131235959.swf"}));
  EXPECT_EQ(ReadFile(flash / "20240131235959.json"), "{\"version\": 1}");
  EXPECT_EQ(ReadFile(flash / "20240131235959.files/0001-b.xml"), "bytes of 0001-b.xml");
  EXPECT_FALSE(fs::exists(root / "t1/movie"));
  EXPECT_FALSE(fs::exists(root / "t1/files"));

  // A movie kept alone under another extension in the same second keeps
  // off the stamp that has metadata; a game with metadata keeps off any
  // stamp in use, whatever the extension.
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t2", "m2", {}, ""), folder, stamp, ".spl"), "20240131235959-1.spl");
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t3", "m3", {}, "{}"), folder, stamp, ".spl"), "20240131235959-2.spl");
  EXPECT_EQ(Names(flash).size(), 8u);
  EXPECT_EQ(ReadFile(flash / "20240131235959-2.json"), "{}");
  EXPECT_FALSE(fs::exists(flash / "20240131235959-2.files"));
  // Movies kept alone still share their stamp, as they always did.
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t4", "m4", {}, ""), folder, "20240201000000", ".swf"),
            "20240201000000.swf");
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t5", "m5", {}, ""), folder, "20240201000000", ""), "20240201000000");
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t6", "m6", {"0000-x"}, "{}"), folder, "20240201000000", ".swf"),
            "20240201000000-1.swf");
  // Something already named like a game's folder is never replaced.
  fs::create_directories(flash / "20240301000000.files");
  WriteFile(flash / "20240301000000.files/mine", "mine");
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t7", "m7", {"0000-x"}, "{}"), folder, "20240301000000", ".swf"),
            "20240301000000-1.swf");
  EXPECT_EQ(ReadFile(flash / "20240301000000.files/mine"), "mine");
}

TEST(KeptStore, APictureGoesBesideItsOwnMovieOnlyAndWithIt) {
  TempDir root, outside;
  const fs::path flash = root / "Flash";
  fs::create_directories(flash);
  const std::string folder = flash.string() + "/";
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
  WriteFile(flash / "20240131235959.swf", "kept alone");
  WriteFile(flash / "20240101000000.swf", "with metadata");
  WriteFile(flash / "20240101000000.json", "{}");
  WriteFile(flash / "20240201000000.swf", "shares its stamp");
  WriteFile(flash / "20240201000000.spl", "with another kept alone");
  WriteFile(flash / "20240301000000.png", "a movie named so");
  WriteFile(flash / "20240401000000.swf", "one picture already");
  WriteFile(flash / "20240401000000.png", "its picture");
  WriteFile(flash / "mine.swf", "not stamped");
  fs::create_symlink(outside / "elsewhere.swf", flash / "20240501000000.swf");

  EXPECT_TRUE(StoreKeptPicture(folder, "20240131235959.swf", png));
  EXPECT_EQ(ReadFile(flash / "20240131235959.png"), png);
  EXPECT_TRUE(StoreKeptPicture(folder, "20240101000000.swf", png));
  const struct {
    const char* movie;
    std::string png;
  } refused[] = {
      {"20240201000000.swf", png},      // the other one would take it away
      {"20240301000000.png", png},      // it would be the movie itself
      {"20240401000000.swf", png},      // never replaced
      {"mine.swf", png},                // no stamp to name it by
      {"20240601000000.swf", png},      // no such movie
      {"20240501000000.swf", png},      // a link
      {"../Flash/20240131235959.swf", png},
      {"20240131235959.swf", "not a PNG"},
      {"20240131235959.swf", png + std::string(kKeptPictureMaxBytes, 'x')},
  };
  const std::vector<std::string> before = Names(flash);
  for (const auto& r : refused) EXPECT_FALSE(StoreKeptPicture(folder, r.movie, r.png)) << r.movie;
  EXPECT_EQ(Names(flash), before);
  EXPECT_EQ(ReadFile(flash / "20240401000000.png"), "its picture");
  EXPECT_FALSE(fs::exists(outside / "elsewhere.png"));

  // A movie kept alone later in the same second keeps off the stamp that
  // has a picture.
  EXPECT_EQ(StoreFetchedGame(Fetched(root / "t", "m", {}, ""), folder, "20240131235959", ".spl"),
            "20240131235959-1.spl");
  // The picture goes with its movie, and only with it.
  RemoveKeptGame(folder, "20240131235959-1.spl");
  EXPECT_TRUE(fs::exists(flash / "20240131235959.png"));
  RemoveKeptGame(folder, "20240131235959.swf");
  RemoveKeptGame(folder, "20240101000000.swf");
  EXPECT_FALSE(fs::exists(flash / "20240131235959.png"));
  EXPECT_FALSE(fs::exists(flash / "20240101000000.png"));
  EXPECT_FALSE(fs::exists(flash / "20240101000000.json"));
}

TEST(KeptStore, AGameThatCannotBeStoredLeavesNothing) {
  TempDir root;
  // No movies folder at all.
  FetchedGame g = Fetched(root / "t", "m", {"0000-a"}, "{}");
  EXPECT_THROW(StoreFetchedGame(g, (root / "Flash/").string(), "20240131235959", ".swf"), std::system_error);
  EXPECT_TRUE(fs::exists(root / "t/movie"));
  EXPECT_FALSE(fs::exists(root / "t/movie.json"));
  EXPECT_FALSE(fs::exists(root / "Flash"));
}

TEST(KeptStore, RemovalTakesTheEntrysOwnNamesOnlyWhateverTheMetadataSays) {
  TempDir root, outside;
  const fs::path flash = root / "Data/Flash";
  fs::create_directories(flash / "20240131235959.files");
  WriteFile(flash / "20240131235959.swf", "movie");
  WriteFile(flash / "20240131235959.files/0000-a.png", "a");
  // Hand-edited to name what lies outside.
  WriteFile(flash / "20240131235959.json",
            R"({"version": 1, "files": [{"url": "http://g/x", "name": "../../x", "size": 1, "sha256": ""},
                {"url": "http://g/y", "name": "/etc/passwd"}], "movie": "../../gamelocal.xml"})");
  WriteFile(root / "Data/x", "outside the movies folder");
  WriteFile(root / "Data/gamelocal.xml", "<games></games>");
  WriteFile(flash / "x", "beside");
  // Another game of another stamp, the player page, and a game whose
  // folder of files is a link to a folder elsewhere.
  WriteFile(flash / "20240131235959-1.swf", "other");
  WriteFile(flash / "20240131235959-1.json", "{}");
  WriteFile(flash / "swf.htm", "player");
  WriteFile(outside / "precious", "precious");
  WriteFile(flash / "20240202000000.swf", "linked");
  fs::create_directory_symlink(outside.path(), flash / "20240202000000.files");
  fs::create_symlink(outside / "precious", flash / "20240202000000.json");

  const std::string folder = flash.string() + "/";
  RemoveKeptGame(folder, "20240131235959.swf");
  RemoveKeptGame(folder, "20240202000000.swf");
  for (const char* hostile : {"../x", "../../Data/x", "/etc/passwd", "..", ".", "", "swf.htm", "x/../x"})
    RemoveKeptGame(folder, hostile);
  EXPECT_EQ(Names(flash), (Strings{"20240131235959-1.json", "20240131235959-1.swf", "swf.htm", "x"}));
  EXPECT_EQ(ReadFile(root / "Data/x"), "outside the movies folder");
  EXPECT_EQ(ReadFile(root / "Data/gamelocal.xml"), "<games></games>");
  EXPECT_EQ(ReadFile(outside / "precious"), "precious");

  // An entry naming a folder removes no folder.
  fs::create_directories(flash / "20240303000000.files");
  WriteFile(flash / "20240303000000.files/0000-a", "a");
  RemoveKeptGame(folder, "20240303000000.files");
  EXPECT_EQ(ReadFile(flash / "20240303000000.files/0000-a"), "a");
  fs::remove_all(flash / "20240303000000.files");

  // A list entry that is no stamp removes its movie alone.
  WriteFile(flash / "mine.swf", "mine");
  RemoveKeptGame(folder, "mine.swf");
  RemoveKeptGame(folder, "x");
  EXPECT_EQ(Names(flash), (Strings{"20240131235959-1.json", "20240131235959-1.swf", "swf.htm"}));
}
