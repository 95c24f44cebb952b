// The whole collection moved from one program folder to another: it
// arrives whole, adds only what is not there, renumbers the stamps that
// clash, adds nothing the second time; and every hostile collection is
// refused with its reason and leaves the program folder as it was, also
// when the fault shows only while games are being stored.
#include "library/Collection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bundle/BundleFormat.h"
#include "library/GameList.h"
#include "library/KeptGame.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"
#include "tests/unit/bundle_zips.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The stamps that name the downloaded games throughout. In the first test the receiving folder
// already uses kS1, which forces a new stamp, while kS2 is free there and is kept.
const std::string kS1 = "20240101120000", kS2 = "20240202120000";

// Nothing is escaped: titles must be free of '&' and '<', and addresses of "]]>". `extra` goes in
// as raw XML behind the last entry, which is how a comment gets into the list.
std::string List(const Entries& entries, const std::string& extra = "") {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>";
  for (const auto& [title, address] : entries)
    xml += "<item><txt>" + title + "</txt><url><![CDATA[" + address + "]]></url></item>";
  return xml + extra + "</games>\n";
}

// A program folder's data root with the two lists.
struct Root {
  // Owns the folder, so a Root's files last only as long as the Root does.
  TempDir dir;
  Root(const Entries& favourites, const Entries& local, const std::string& localExtra = "") {
    fs::create_directories(dir / "Flash");
    WriteFile(dir / "gamefavorites.xml", List(favourites));
    WriteFile(dir / "gamelocal.xml", List(local, localExtra));
  }
  // The form in which the export and import calls below take the program folder, with a slash at
  // the end.
  std::string str() const { return dir.str() + "/"; }
  fs::path Flash(const std::string& name = "") const { return dir / "Flash" / name; }
};

// A game kept with files, as a download keeps one: its movie, metadata and
// `files` (stored name -> bytes), with `saves`.
KeptGame Keep(const Root& root, const std::string& stamp, const std::string& movie,
              const std::map<std::string, std::string>& files, const std::map<std::string, std::string>& saves) {
  // The movie's address is built from the stamp, and the test's save key
  // "games.example/<stamp>.swf/counter" relies on that to belong to this game. Change the two
  // together.
  KeptGame game;
  game.page = "http://games.example/" + stamp + ".html";
  game.movie = "http://games.example/" + stamp + ".swf";
  game.flashVars = "a=1";
  game.saves = saves;
  WriteFile(root.Flash(stamp + ".swf"), movie);
  // A game without further files gets no .files folder at all, so none may be expected when
  // listing Flash.
  if (!files.empty()) fs::create_directories(root.Flash(stamp + ".files"));
  for (const auto& [name, bytes] : files) {
    WriteFile(root.Flash(stamp + ".files/" + name), bytes);
    // substr(5) drops the number in front, so "0000-level.swf" came from ".../level.swf". Stored
    // names therefore need at least five characters, or substr throws.
    game.files.push_back({"http://games.example/" + name.substr(5), name, bytes.size(), std::string(64, 'a'), ""});
  }
  // Written last, because the loop above fills in the list of files that goes into the metadata.
  WriteFile(root.Flash(stamp + ".json"), WriteKeptGame(game));
  return game;
}

// Every file below `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Folders are recorded as well, so an import that fails and leaves an empty folder behind is
  // noticed, not only one that leaves files.
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  return files;
}

// Keeps the order of the list, since new entries are expected behind those already there.
Strings Titles(const fs::path& list) {
  TGameList l = TGameList::Load(list.string());
  Strings titles;
  for (std::size_t i = 0; i < l.Count(); ++i) titles.push_back(l.Title(i));
  return titles;
}

// Gives "" for a title the list lacks, which equals none of the addresses expected below. For a
// favourite the address is its page, for a local game the name of its movie file.
std::string MovieOf(const fs::path& list, const std::string& title) {
  TGameList l = TGameList::Load(list.string());
  auto at = l.FindTitle(title);
  return at ? l.Address(*at) : "";
}

}  // namespace

// Exports one folder, imports the archive into a second one that clashes with it in a favourite's
// title and in a stamp, and then imports it again. Both folders are compared before and after, so
// the export must only read and the second import must write nothing.
TEST(Collection, MovesWholeToAnotherProgramFolderAndAddsNothingTheSecondTime) {
  // The four local games differ in what is on disk: a movie with metadata and files, a stamped
  // movie alone, a movie with a name that is no stamp, and an entry whose movie does not exist.
  Root from({{"Portal", "http://a.example/portal.html"}, {"Same", "http://a.example/same.html"}},
            {{"Files Game", kS1 + ".swf"}, {"Alone", kS2 + ".swf"}, {"Hand", "hand.swf"}, {"Missing", "gone.swf"}},
            "<!-- not an entry -->");
  // The movie's address without its scheme, then the name of the save, so that the newer value
  // passed to the export is matched to this game.
  const std::string key = "games.example/" + kS1 + ".swf/counter";
  KeptGame files = Keep(from, kS1, MakeSwf(1, 2, 3), {{"0000-level.swf", "level"}, {"0001-map.xml", "<map/>"}},
                        {{key, "old"}, {"games.example//other", "kept"}});
  WriteFile(from.Flash(kS2 + ".swf"), MakeSwf(4, 5, 6));
  WriteFile(from.Flash("hand.swf"), MakeSwf(7, 8, 9));
  // Taken once all the games are in place; the archive itself goes to a separate folder and cannot
  // disturb the comparison.
  const auto before = Snapshot(from.dir.path());

  TempDir out;
  const std::string archive = (out / "all.orvix").string();
  // The player's saves as they are now: the game's own one is newer, the
  // other game's is not its.
  CollectionExport exported = ExportCollection(from.str(), archive, {{key, "new"}, {"elsewhere.example/x/y", "no"}});
  EXPECT_EQ(exported.favourites, 2u);
  // Three of the four local entries. "Missing" has no movie to pack and is reported in
  // `incomplete` without making the export fail.
  EXPECT_EQ(exported.games, 3u);
  EXPECT_EQ(exported.incomplete, Strings{"Missing"});
  EXPECT_EQ(Snapshot(from.dir.path()), before) << "the export changed the program folder";
  // An archive that exists is never written over: the same call again must fail, and with EEXIST.
  try {
    ExportCollection(from.str(), archive);
    ADD_FAILURE() << "wrote over " << archive;
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EEXIST);
  }

  // The other folder has a favourite of the same title, and a game of its
  // own under the first game's stamp.
  Root to({{"Same", "http://b.example/other.html"}}, {{"Other", kS1 + ".swf"}});
  // Takes kS1 in all three forms, as .swf, .json and .files, so each part of the arriving game
  // would overwrite something if it kept its stamp.
  Keep(to, kS1, MakeSwf(9, 9, 9), {{"0000-own.swf", "own"}}, {});
  // Only Flash, because the two lists beside it are meant to change.
  const auto own = Snapshot(to.Flash());

  CollectionImport imported = ImportCollection(archive, to.str());
  EXPECT_EQ(imported.favourites, Strings{"Portal"});
  EXPECT_EQ(imported.games, (Strings{"Files Game", "Alone", "Hand"}));
  // The titles alone match here, the addresses do not. The entry already there wins, and its own
  // address is checked below.
  EXPECT_EQ(imported.present, Strings{"Same"});
  EXPECT_EQ(imported.incomplete, Strings{"Missing"});
  EXPECT_EQ(Titles(to.dir / "gamefavorites.xml"), (Strings{"Same", "Portal"}));
  EXPECT_EQ(Titles(to.dir / "gamelocal.xml"), (Strings{"Other", "Files Game", "Alone", "Hand"}));
  EXPECT_EQ(MovieOf(to.dir / "gamefavorites.xml", "Same"), "http://b.example/other.html");

  // What was there is as it was; the clashing stamp was renumbered.
  for (const auto& [name, bytes] : own) {
    // Folders have no bytes to read; the files inside them are in the snapshot under their own
    // names.
    if (bytes != "<folder>") {
      EXPECT_EQ(ReadFile(to.Flash(name)), bytes) << name;
    }
  }
  // The first number tried is free, so 20240101120000 becomes 20240101120000-1, and the movie, the
  // metadata, the files folder and the list entry must all carry it.
  const std::string renumbered = kS1 + "-1";
  EXPECT_EQ(MovieOf(to.dir / "gamelocal.xml", "Files Game"), renumbered + ".swf");
  EXPECT_EQ(ReadFile(to.Flash(renumbered + ".swf")), MakeSwf(1, 2, 3));
  EXPECT_EQ(ReadFile(to.Flash(renumbered + ".files/0000-level.swf")), "level");
  EXPECT_EQ(ReadFile(to.Flash(renumbered + ".files/0001-map.xml")), "<map/>");
  std::optional<KeptGame> arrived = ReadKeptGame(ReadFile(to.Flash(renumbered + ".json")));
  ASSERT_TRUE(arrived);
  // Apart from the one save that was newer at export, the metadata must arrive equal, addresses
  // and stored names included, although the game has a new stamp. The save "games.example//other"
  // keeps its old value, and the one of elsewhere.example must not appear.
  KeptGame expected = files;
  expected.saves[key] = "new";
  EXPECT_EQ(*arrived, expected);
  EXPECT_EQ(MovieOf(to.dir / "gamelocal.xml", "Alone"), kS2 + ".swf");
  EXPECT_EQ(ReadFile(to.Flash(kS2 + ".swf")), MakeSwf(4, 5, 6));
  EXPECT_EQ(MovieOf(to.dir / "gamelocal.xml", "Hand"), "hand.swf");
  EXPECT_EQ(ReadFile(to.Flash("hand.swf")), MakeSwf(7, 8, 9));
  // The renumbered names come first because '-' sorts before '.'. The list is complete, so a
  // leftover temporary file would fail here too.
  Strings flash = EntryNames(to.Flash());
  EXPECT_EQ(flash, (Strings{kS1 + "-1.files", kS1 + "-1.json", kS1 + "-1.swf", kS1 + ".files", kS1 + ".json",
                            kS1 + ".swf", kS2 + ".swf", "hand.swf"}));

  // Twice: nothing more, nothing changed.
  const auto once = Snapshot(to.dir.path());
  CollectionImport again = ImportCollection(archive, to.str());
  EXPECT_FALSE(again.Added());
  // "Files Game" counts as present although it lies under another stamp here than in the archive;
  // otherwise each further import would add one more copy. "Missing" is not among them, as it
  // never arrived.
  EXPECT_EQ(again.present, (Strings{"Portal", "Same", "Files Game", "Alone", "Hand"}));
  EXPECT_EQ(Snapshot(to.dir.path()), once);
}

namespace {

using Replaced = std::map<std::string, std::optional<std::string>>;

// A sound collection of one favourite and two downloaded games, the first
// with a further file; `replace` swaps or drops (nullopt) entries, `add`
// adds some, `edit` then works on the archive's bytes.
std::string Collection(const fs::path& dir, const Replaced& replace = {},
                       const std::function<void(ZipMaker&)>& add = {},
                       const std::function<void(std::string&)>& edit = {}) {
  // Has to agree with the entries below: the stored name is that of the file under .files/, and 5
  // is the length of "level".
  KeptGame game;
  game.movie = "http://games.example/first.swf";
  game.files.push_back({"http://games.example/level.swf", "0000-level.swf", 5, std::string(64, 'b'), ""});
  // A vector keeps the order of writing, with the second movie last. Its 64 KiB of one letter pack
  // very small, yet deflate cannot shrink them below about 64 bytes, which leaves room for the
  // bytes ZipSpoilData changes.
  const Entries entries = {
      {"orvix-collection.json", "{\"version\": 1}\n"},
      {"gamefavorites.xml", List({{"Fav", "http://games.example/"}})},
      {"gamelocal.xml", List({{"First", kS1 + ".swf"}, {"Second", kS2 + ".swf"}})},
      {"Flash/" + kS1 + ".swf", MakeSwf(1, 1, 1)},
      {"Flash/" + kS1 + ".json", WriteKeptGame(game)},
      {"Flash/" + kS1 + ".files/0000-level.swf", "level"},
      {"Flash/" + kS2 + ".swf", std::string(64 << 10, 'S')},
  };
  const fs::path path = dir / "all.orvix";
  {
    // The block ends the life of the ZipMaker, whose destructor writes the archive. Without it the
    // file would not be complete when it is read back for `edit`.
    ZipMaker zip(path.string());
    for (const auto& [name, bytes] : entries) {
      // A nullopt matches neither branch below and so leaves the entry out. A name in `replace`
      // that is not among the entries has no effect and no warning, so it must be spelled exactly.
      auto r = replace.find(name);
      if (r == replace.end())
        zip.File(name, bytes);
      else if (r->second)
        zip.File(name, *r->second);
    }
    // Comes after the sound entries, so an added name that clashes with one of them is the later
    // of the two.
    if (add) add(zip);
  }
  if (edit) {
    // Works on the finished file, since these faults are ones that libzip would not write.
    std::string bytes = ReadFile(path);
    edit(bytes);
    WriteFile(path, bytes);
  }
  return path.string();
}

}  // namespace

// Each case starts from the sound collection, or from no zip at all, and brings in one fault. The
// import must name the entry and the reason and undo whatever it has already stored.
TEST(Collection, EveryHostileCollectionIsRefusedWithItsReasonAndChangesNothing) {
  // `make` builds the archive in the folder it is given and returns its path. `entry` must match
  // exactly and is "" where the fault is laid to the archive as a whole; of the reason only a part
  // is compared.
  struct Hostile {
    const char* what;
    std::function<std::string(const fs::path&)> make;
    std::string entry, reason;
  };
  // s1 has no extension because the cases append .json or .files/ to it, while s2 is the whole
  // name of the second movie.
  const std::string s1 = "Flash/" + kS1, s2 = "Flash/" + kS2 + ".swf";
  const std::vector<Hostile> cases = {
      {"not a zip at all",
       [](auto d) {
         // Begins with the two letters of a zip signature but holds no record, so a check of those
         // letters alone would let it through.
         WriteFile(d / "all.orvix", "PK and nothing after it");
         return (d / "all.orvix").string();
       },
       "", "is not a zip archive"},
      {"no manifest",
       [](auto d) {
         return Collection(d, {{"orvix-collection.json", std::nullopt}});
       },
       "orvix-collection.json", "is missing"},
      {"a manifest of another version",
       [](auto d) {
         return Collection(d, {{"orvix-collection.json", "{\"version\": 2}"}});
       },
       "orvix-collection.json", "is of version 2"},
      {"a manifest nested deep",
       [](auto d) {
         // The version is right, so it is the nesting alone that gets this manifest refused.
         return Collection(d, {{"orvix-collection.json", "{\"version\": 1, \"x\": [[[[[[[[[1]]]]]]]]]}"}});
       },
       "orvix-collection.json", "is not the manifest"},
      {"an entry that leads out", [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("../evil", "x"); }); },
       "../evil", "leads out of its folder"},
      {"an entry that leads out of Flash/",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Flash/../Config.dat", "x"); }); },
       "Flash/../Config.dat", "leads out of its folder"},
      {"an absolute path", [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("/tmp/evil", "x"); }); },
       "/tmp/evil", "is an absolute path"},
      {"an entry beside Flash/ and the lists",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Config.dat", "[System]\n"); }); }, "Config.dat",
       "is no part of an Orvix collection"},
      {"a folder deeper in Flash/",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Flash/sub/x.swf", "x"); }); }, "Flash/sub/x.swf",
       "is no part of an Orvix collection"},
      {"a symbolic link",
       [&](auto d) {
         return Collection(d, {}, [&](ZipMaker& z) { z.Kind(s1 + ".files/0001-link.xml", "/etc/passwd", S_IFLNK); });
       },
       s1 + ".files/0001-link.xml", "is a symbolic link"},
      {"a device", [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.Kind("Flash/tty.swf", "", S_IFCHR); }); },
       "Flash/tty.swf", "is a device"},
      {"a name twice",
       [&](auto d) {
         // libzip refuses to add a name that is already there. The entry is therefore added with
         // "q" as its last letter, giving ".swq", and renamed in the finished bytes, which works
         // because both names have the same length.
         return Collection(
             d, {}, [&](ZipMaker& z) { z.File(s2.substr(0, s2.size() - 1) + "q", "1"); },
             [&](std::string& b) { ZipRename(b, s2.substr(0, s2.size() - 1) + "q", s2); });
       },
       "", "two entries of the same name"},
      {"names that differ only in case",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Flash/" + kS2 + ".SWF", "x"); }); },
       "Flash/" + kS2 + ".SWF", "differs only in case"},
      {"a name that is not UTF-8",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Flash/caf\xe9.swf", "x"); }); },
       "Flash/caf\xef\xbf\xbd.swf", "not valid UTF-8"},
      {"a zip bomb that declares gigabytes",
       [&](auto d) { return Collection(d, {}, {}, [&](std::string& b) { ZipDeclareSize(b, s2, 0xC0000000u); }); }, s2,
       "claims to unpack to more than its packed data can give"},
      {"a truncated archive",
       [](auto d) { return Collection(d, {}, {}, [](std::string& b) { b.resize(b.size() * 6 / 10); }); }, "",
       "cut short"},
      {"a movie no downloaded game owns",
       [](auto d) { return Collection(d, {}, [](ZipMaker& z) { z.File("Flash/stray.swf", "x"); }); }, "Flash/stray.swf",
       "belongs to no downloaded game"},
      {"a further file its metadata does not name",
       [&](auto d) { return Collection(d, {}, [&](ZipMaker& z) { z.File(s1 + ".files/0001-extra.swf", "x"); }); },
       s1 + ".files/0001-extra.swf", "belongs to no downloaded game"},
      {"metadata naming a file it lacks",
       [&](auto d) {
         // The metadata still names 0000-level.swf, while the archive now holds 0000-other.swf, a
         // name of equal length. That makes two faults, a file missing and a file no game owns;
         // the missing one must be reported, and against the .json.
         return Collection(d, {}, {}, [&](std::string& b) {
           ZipRename(b, s1 + ".files/0000-level.swf", s1 + ".files/0000-other.swf");
         });
       },
       s1 + ".json", "which the collection does not hold"},
      {"metadata that is not a game's",
       [&](auto d) {
         return Collection(d, {{s1 + ".json", "{\"version\": 7}"}});
       },
       s1 + ".json", "is not the metadata of a downloaded game"},
      {"a list that is not XML",
       [](auto d) {
         return Collection(d, {{"gamefavorites.xml", "<games><item><txt>Fav"}});
       },
       "gamefavorites.xml", "is not a list Orvix can read"},
      // Found only while the games are being stored: the first is stored by
      // then and goes again.
      {"a movie that unpacks past its size",
       [&](auto d) { return Collection(d, {}, {}, [&](std::string& b) { ZipDeclareSize(b, s2, 1000); }); }, s2,
       "unpacks to more than the 1000 bytes it declares"},
      {"damaged packed data of a movie",
       [&](auto d) { return Collection(d, {}, {}, [&](std::string& b) { ZipSpoilData(b, s2); }); }, s2, "is damaged"},
  };
  // Each case gets fresh folders, so nothing left by one can hide or cause a failure in the next.
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // One favourite is there already, so a list that was emptied or rewritten would show in the
    // snapshot.
    Root to({{"Mine", "http://mine.example/"}}, {});
    const std::string archive = c.make(dir.path());
    const auto before = Snapshot(to.dir.path());
    try {
      ImportCollection(archive, to.str());
      // Reached only if nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "imported";
    } catch (const BundleRefused& e) {
      EXPECT_EQ(e.Entry(), c.entry) << e.what();
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
      EXPECT_NE(e.Bundle().find("all.orvix"), std::string::npos) << e.Bundle();
    }
    // For the last two cases this covers the undoing too: the first game has been stored by then,
    // and its movie, metadata and folder must all be gone again.
    EXPECT_EQ(Snapshot(to.dir.path()), before);
  }
  // The sound one imports, so each case fails for its own fault.
  TempDir dir;
  // A new target, as the ones above belong to the loop and went with it.
  Root to({{"Mine", "http://mine.example/"}}, {});
  EXPECT_EQ(ImportCollection(Collection(dir.path()), to.str()).games, (Strings{"First", "Second"}));
}
