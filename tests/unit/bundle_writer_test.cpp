// Writing a kept game as a Ruffle bundle and reading it back: once with the
// checks Ruffle itself makes (the TOML parses, name and url are there, the
// url names a file inside content/), once with Orvix's own reader.
#include <gtest/gtest.h>
#include <toml++/toml.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bundle/BundleReader.h"
#include "bundle/BundleWriter.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  // Folders get the fixed value "<folder>", so an empty folder that appears or vanishes also makes
  // two snapshots differ. The map sorts by relative path, which makes the order of the directory
  // walk irrelevant.
  std::map<std::string, std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_regular_file() ? ReadFile(e.path()) : "<folder>";
  return files;
}

// A decoder of the test's own, so that the check of the url does not lean on Orvix's. "bg%20one"
// gives "bg one"; a '%' with fewer than two characters after it is copied as it stands, and
// something like "%zz" makes std::stoi throw, which fails the test.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Passes the two digits; the loop's own ++i passes the '%'.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The entries of a zip file and their bytes.
std::map<std::string, std::string> ZipEntries(const std::string& path) {
  int err = 0;
  // ZIP_CHECKCONS asks libzip for its stricter consistency checks, so an archive whose records
  // disagree does not open at all and the test fails here.
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  EXPECT_NE(z, nullptr) << err;
  std::map<std::string, std::string> entries;
  // EXPECT_NE lets the function run on, and ASSERT_NE cannot be used in a function that returns a
  // value, so the null handle has to be caught here before libzip is given it.
  if (!z) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    // The buffer takes the size the archive declares, and the read below must fill exactly that
    // many bytes.
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    EXPECT_EQ(zip_fread(f, data.data(), data.size()), static_cast<zip_int64_t>(data.size()));
    zip_fclose(f);
    entries[st.name] = data;
  }
  // Closes the archive without writing anything back, which is all a read-only one needs.
  zip_discard(z);
  return entries;
}

// A game kept in `flash` as the library keeps one: its movie and its
// further files in <stamp>.files/.
struct Kept {
  BundleGame game;
  // Keyed by the address as the page would ask for it, percent signs and query included, since the
  // round trip ends by finding each unpacked file's address in this map.
  std::map<std::string, std::string> bytes;  // address -> what was kept of it
};

// The stamp is fixed, so a second game kept in the same `flash` would overwrite the first. The
// pairs in `files` are address and stored name, and their order becomes the order of game.files.
Kept KeepGame(const fs::path& flash, const std::string& movieUrl,
              const std::vector<std::pair<std::string, std::string>>& files) {
  Kept k;
  // Makes `flash` itself on the way, so the folder is there before the movie is written into it.
  fs::create_directories(flash / "20240101120000.files");
  k.game.movieUrl = movieUrl;
  k.game.moviePath = (flash / "20240101120000.swf").string();
  WriteFile(k.game.moviePath, MakeSwf(1, 2, 3));
  k.bytes[movieUrl] = ReadFile(k.game.moviePath);
  int n = 0;
  for (const auto& [url, name] : files) {
    std::string stored = (flash / "20240101120000.files" / name).string();
    std::string data = "kept " + std::to_string(n++) + " of " + url;
    WriteFile(stored, data);
    k.game.files.push_back({url, stored});
    k.bytes[url] = data;
  }
  return k;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace

// One game goes through WriteBundle, is looked at with libzip and toml++ alone, is then opened
// with RuffleBundle and unpacked, and is finally exported again over itself. The later steps use
// the bundle left by the earlier ones, so their order matters.
TEST(BundleWriter, AKeptGameRoundTripsThroughABundleRuffleOpens) {
  TempDir dir;
  const fs::path flash = dir / "Data/Flash";
  // The query must survive in the url and in spoof_url but not in the path of the entry, which
  // ends at "tetris.swf".
  const std::string movie = "http://example.com/games/tetris.swf?mode=full";
  // The first three files can be mapped. Each of the others breaks one rule of the layout and
  // comes back in `unmapped` below, in the same order.
  Kept kept = KeepGame(flash, movie,
                       {
                           {"http://example.com/games/level2.swf", "0000-level2.swf"},
                           {"http://example.com/games/data/map.xml", "0001-map.xml"},
                           {"http://example.com/images/bg%20one.png", "0002-bg_one.png"},
                           {"http://cdn.example.net/lib/engine.swf", "0003-engine.swf"},
                           {"http://example.com/games/score.php?level=2", "0004-score.php"},
                           {"http://example.com/games/LEVEL2.swf", "0005-LEVEL2.swf"},
                           {"https://example.com/games/secure.swf", "0006-secure.swf"},
                           {"http://example.com/games/tetris.swf/extra", "0007-extra"},
                           {"http://example.com/games/gone.swf", "0008-gone.swf"},
                       });
  // Removed only after KeepGame has listed it, so the game still names a file that is no longer on
  // disk when the bundle is written.
  fs::remove(flash / "20240101120000.files/0008-gone.swf");
  BundleGame& game = kept.game;
  game.title = "Tetris \"Deluxe\"\t2000";
  // Covers a repeated name (the later level=4 wins), UTF-8 in percent form (%C3%BC is ü), '+' for
  // a space, and a byte that is not valid UTF-8, which drops its pair from the parameters.
  game.flashVars = "level=3&name=J%C3%BCrgen+K&level=4&bad=%FF";
  game.base = "http://example.com/games/";
  // The second save has an empty part in its key and a non-ASCII letter, quotes and a newline in
  // its value, so it comes back equal only if writer and reader agree on the escaping.
  game.saves = {{"example.com/games/tetris.swf/hiscore", "AAAAdGVzdA=="}, {"example.com//best", "välue \"q\"\n"}};
  // Taken after the removal above, so the comparison after the export sees only what the export
  // itself did.
  const auto keptBefore = Snapshot(flash);

  fs::create_directories(dir / "out");
  const std::string target = (dir / "out/Tetris.ruf").string();
  const BundlePlan plan = WriteBundle(game, target);
  // The target must be the only entry, so a temporary file left behind by the writer would fail
  // here.
  EXPECT_EQ(EntryNames(dir / "out"), Strings{"Tetris.ruf"});
  EXPECT_EQ(Snapshot(flash), keptBefore);

  // What cannot be in content/ is listed, each with its reason.
  const std::vector<std::pair<std::string, std::string>> unmapped = {
      {"http://cdn.example.net/lib/engine.swf", "another host"},
      {"http://example.com/games/score.php?level=2", "has a query"},
      {"http://example.com/games/LEVEL2.swf", "differs only in case from example.com/games/level2.swf"},
      {"https://example.com/games/secure.swf", "another host"},
      {"http://example.com/games/tetris.swf/extra", "lies inside example.com/games/tetris.swf, which is a file"},
      {"bad=%FF", "not UTF-8"},
      {(flash / "20240101120000.files/0008-gone.swf").string(), "missing"},
  };
  // Has to be an ASSERT, because the loop below indexes both lists. The order counts too:
  // addresses first, then the FlashVars pair, then the file found missing on disk, which is named
  // by its stored path and not by its address.
  ASSERT_EQ(plan.unmapped.size(), unmapped.size());
  for (std::size_t i = 0; i < unmapped.size(); ++i) {
    EXPECT_EQ(plan.unmapped[i].item, unmapped[i].first);
    EXPECT_TRUE(Contains(plan.unmapped[i].reason, unmapped[i].second)) << plan.unmapped[i].reason;
  }
  // A repeated FlashVars name loses a value but no file, so it is expected as a note and not among
  // the unmapped items.
  ASSERT_EQ(plan.notes.size(), 1u);
  EXPECT_TRUE(Contains(plan.notes[0], "FlashVars name level is given more than once")) << plan.notes[0];

  // Ruffle's own checks, made here apart from Orvix's reader.
  const auto entries = ZipEntries(target);
  ASSERT_TRUE(entries.count("ruffle-bundle.toml"));
  toml::table doc = toml::parse(entries.at("ruffle-bundle.toml"));
  ASSERT_TRUE(doc["bundle"]["name"].is_string());
  ASSERT_TRUE(doc["bundle"]["url"].is_string());
  const std::string url = doc["bundle"]["url"].value_or(std::string());
  ASSERT_EQ(url.rfind("file:///", 0), 0u) << url;
  const std::string moviePath = PercentDecoded(url.substr(8, url.find('?') - 8));
  EXPECT_EQ(moviePath, "example.com/games/tetris.swf");
  ASSERT_TRUE(entries.count("content/" + moviePath)) << url;
  EXPECT_EQ(entries.at("content/" + moviePath), kept.bytes.at(movie));
  EXPECT_EQ(doc["player"]["spoof_url"].value_or(std::string()), movie);
  EXPECT_EQ(doc["player"]["base_url"].value_or(std::string()), "file:///example.com/games/");
  EXPECT_EQ(doc["player"]["parameters"]["level"].value_or(std::string()), "4");
  // The bundle holds the TOML, the saves and the mapped files, nothing more.
  EXPECT_EQ(entries.size(), 2u + 4u);
  EXPECT_TRUE(entries.count("orvix-saves.json"));

  // Orvix reads back the game it wrote.
  RuffleBundle bundle = RuffleBundle::Open(target);
  const BundleInfo& info = bundle.Info();
  // The tab of the title has become a space, while the quotes came through the TOML unchanged.
  EXPECT_EQ(info.name, "Tetris \"Deluxe\" 2000");
  EXPECT_EQ(info.url, "file:///example.com/games/tetris.swf?mode=full");
  EXPECT_EQ(info.target.path, "example.com/games/tetris.swf");
  EXPECT_EQ(info.player.parameters,
            (std::vector<std::pair<std::string, std::string>>{{"level", "4"}, {"name", "Jürgen K"}}));
  EXPECT_EQ(info.player.baseUrl.value_or(""), "file:///example.com/games/");
  EXPECT_EQ(info.player.spoofUrl.value_or(""), movie);
  EXPECT_EQ(info.warnings, Strings{});
  EXPECT_EQ(bundle.Saves(), game.saves);
  // In path order, not in the order the files were kept, and with the path decoded: "bg%20one.png"
  // is stored as "bg one.png".
  const std::vector<BundleFile> expected = {
      {"example.com/games/data/map.xml", kept.bytes.at("http://example.com/games/data/map.xml").size()},
      {"example.com/games/level2.swf", kept.bytes.at("http://example.com/games/level2.swf").size()},
      {"example.com/games/tetris.swf", kept.bytes.at(movie).size()},
      {"example.com/images/bg one.png", kept.bytes.at("http://example.com/images/bg%20one.png").size()},
  };
  EXPECT_EQ(bundle.Files(), expected);

  // Each file unpacks to what was kept of the address it stands for.
  bundle.ExtractTo((dir / "out/unpacked").string());
  for (const BundleFile& f : bundle.Files()) {
    // The movie's query is not part of its path, so its address cannot be worked out from there
    // and is given directly. For the others the address must come out exactly as kept, with "bg
    // one.png" turned back into "bg%20one.png"; a path without an address becomes "" and fails the
    // lookup below.
    std::string address =
        f.path == info.target.path ? movie : BundleAddressOfPath(*info.player.spoofUrl, f.path).value_or("");
    ASSERT_TRUE(kept.bytes.count(address)) << f.path << " -> " << address;
    EXPECT_EQ(ReadFile(dir / "out/unpacked" / f.path), kept.bytes.at(address)) << f.path;
  }

  // A second export to the same file fails and leaves the first as it was.
  const std::string written = ReadFile(target);
  // Written out instead of EXPECT_THROW because the error code matters: only EEXIST shows that the
  // existing file was the reason.
  try {
    WriteBundle(game, target);
    ADD_FAILURE() << "wrote over " << target;
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EEXIST);
  }
  EXPECT_EQ(ReadFile(target), written);
  // "unpacked" comes from the extraction above; anything else here would be a leftover of the
  // failed export.
  EXPECT_EQ(EntryNames(dir / "out"), (Strings{"Tetris.ruf", "unpacked"}));
}

// The movie is the one file a bundle cannot do without, so its loss fails the export, while a
// further file that cannot be taken is only listed.
TEST(BundleWriter, AMovieThatCannotBeReadFailsTheExportAndLeavesNothing) {
  TempDir dir;
  Kept kept = KeepGame(dir / "Flash", "http://example.com/game.swf", {{"http://example.com/a.xml", "0000-a.xml"}});
  kept.game.title = "Game";
  fs::create_directories(dir / "out");
  const std::string target = (dir / "out/Game.ruf").string();

  // Gone; a link, which kept files never are and which is never followed.
  BundleGame gone = kept.game;
  gone.moviePath = (dir / "Flash/missing.swf").string();
  EXPECT_THROW(WriteBundle(gone, target), std::system_error);
  BundleGame linked = kept.game;
  linked.moviePath = (dir / "Flash/link.swf").string();
  // The link points to the good movie, so the export can fail only because it is a link and not
  // because the bytes are unreadable.
  fs::create_symlink(kept.game.moviePath, linked.moviePath);
  EXPECT_THROW(WriteBundle(linked, target), std::system_error);
  // Into a folder that is not there.
  EXPECT_THROW(WriteBundle(kept.game, (dir / "nowhere/Game.ruf").string()), std::system_error);
  // Checked once after the three failures, so none of them may leave even a partial file. The
  // export below then uses the same target.
  EXPECT_EQ(EntryNames(dir / "out"), Strings{});

  // A further file that became a link is left out, the rest written.
  fs::remove(kept.game.files[0].stored);
  fs::create_symlink("/etc/passwd", kept.game.files[0].stored);
  BundlePlan plan = WriteBundle(kept.game, target);
  ASSERT_EQ(plan.unmapped.size(), 1u);
  EXPECT_EQ(plan.unmapped[0].item, kept.game.files[0].stored);
  // The movie alone is left, since the only further file was the link.
  EXPECT_EQ(RuffleBundle::Open(target).Files().size(), 1u);
}

// Works on PlanBundle alone and reads its TOML back with ParseBundleInfo. The expected plans do
// not depend on a file existing at /kept/movie.swf.
TEST(BundleWriter, TheMovieAddressAndBaseDecideTheLayout) {
  struct Case {
    std::string movie, base;
    std::string url, baseUrl;  // as written
    std::string note;          // a part of the one note, or ""
  };
  // In the second case the host is lowered, the default port 80 and the fragment go, %20 stays,
  // and the bare base gains a slash. Port 8443 in the third is kept. A base on another host stays
  // a network address and earns a note, and a path that gives no usable file name falls back to
  // movie.swf.
  const std::vector<Case> cases = {
      {"http://example.com/games/tetris.swf", "", "file:///example.com/games/tetris.swf", "", ""},
      {"http://Example.COM:80/Games/My%20Game.swf#top", "http://example.com", "file:///example.com/Games/My%20Game.swf",
       "file:///example.com/", ""},
      {"https://127.0.0.1:8443/g.swf?a=1&b=2", "https://127.0.0.1:8443/kept/index.html",
       "file:///127.0.0.1:8443/g.swf?a=1&b=2", "file:///127.0.0.1:8443/kept/index.html", ""},
      {"http://example.com/games/tetris.swf", "http://cdn.example.net/assets/", "file:///example.com/games/tetris.swf",
       "http://cdn.example.net/assets/", "files relative to it load from the network"},
      {"http://example.com/", "", "file:///example.com/movie.swf", "", "stored as content/example.com/movie.swf"},
      {"http://example.com/a%2Fb.swf", "", "file:///example.com/movie.swf", "", "cannot be a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    BundleGame game{"Game", c.movie, "/kept/movie.swf", "", c.base, {}, {}};
    BundlePlan plan = PlanBundle(game);
    BundleInfo info = ParseBundleInfo(plan.info);
    EXPECT_EQ(info.url, c.url);
    EXPECT_EQ(info.player.baseUrl.value_or(""), c.baseUrl);
    // The spoofed address stays as the game gave it, "Example.COM:80" included, with only the
    // fragment cut off. Without a '#', find gives npos and substr takes the whole.
    EXPECT_EQ(info.player.spoofUrl.value_or(""), c.movie.substr(0, c.movie.find('#')));
    // The movie comes first in the plan's files, ahead of any further file.
    EXPECT_EQ(plan.files.at(0).second, "/kept/movie.swf");
    if (c.note.empty()) {
      EXPECT_EQ(plan.notes, Strings{});
    } else {
      ASSERT_EQ(plan.notes.size(), 1u);
      EXPECT_TRUE(Contains(plan.notes[0], c.note)) << plan.notes[0];
    }
  }
  for (std::string bad : {"javascript:alert(1)", "file:///game.swf", "http://../x.swf"})
    EXPECT_THROW(PlanBundle(BundleGame{"Game", bad, "/kept/movie.swf", "", "", {}, {}}), BundleRefused) << bad;

  // A movie known by its file alone (kept from disk, or alone) lies at the
  // top of content/ under its title and is told no other address.
  const std::vector<std::pair<std::string, std::string>> alone = {
      {"绿色 游戏", "绿色 游戏.swf"}, {"a/b\\c\x01", "a_b_c_.swf"}, {"", "movie.swf"}, {"..", "...swf"}};
  // The slash, the backslash and the control character each turn into '_', so "a/b\c" with a
  // trailing \x01 becomes "a_b_c_.swf". The title ".." is harmless once ".swf" is appended, and an
  // empty title falls back to movie.swf.
  for (const auto& [title, path] : alone) {
    SCOPED_TRACE(title);
    BundlePlan plan = PlanBundle(BundleGame{title, "", "/kept/movie.swf", "x=1", "", {}, {}});
    BundleInfo info = ParseBundleInfo(plan.info);
    EXPECT_EQ(info.target.path, path);
    EXPECT_EQ(plan.moviePath, path);
    EXPECT_FALSE(info.player.spoofUrl);
    EXPECT_EQ(info.player.parameters, (std::vector<std::pair<std::string, std::string>>{{"x", "1"}}));
  }

  // A title that is empty or all control characters: the movie's name.
  EXPECT_EQ(ParseBundleInfo(PlanBundle({"\n\t", "http://a.com/x/fun.swf", "/m", "", "", {}, {}}).info).name, "fun.swf");
}

// Goes past both limits by a little: 2,002 files with the movie, and 1,001 usable saves beside one
// whose key is not UTF-8.
TEST(BundleWriter, FilesBeyondWhatABundleHoldsAreListed) {
  BundleGame game{"Game", "http://example.com/game.swf", "/kept/movie.swf", "", "", {}, {}};
  for (int i = 0; i < 2001; ++i)
    game.files.push_back({"http://example.com/f" + std::to_string(i), "/kept/files/" + std::to_string(i)});
  // In byte order s999 comes after s1000, because '9' sorts above '1', so s999 is the last key and
  // the one that no longer fits.
  for (int i = 0; i < 1001; ++i) game.saves["example.com/game.swf/s" + std::to_string(i)] = "v";
  game.saves["bad\xff"] = "v";
  BundlePlan plan = PlanBundle(game);
  EXPECT_EQ(plan.files.size(), kBundleMaxFiles);  // the movie and 1,999 further files
  std::vector<std::string> items;
  for (const BundleUnmapped& u : plan.unmapped) items.push_back(u.item);
  // Files come before saves, and the byte \xff is shown as U+FFFD (EF BF BD) so that the list
  // itself stays valid UTF-8.
  EXPECT_EQ(items, (Strings{"http://example.com/f1999", "http://example.com/f2000", "bad\xef\xbf\xbd",
                            "example.com/game.swf/s999"}));
  // Of the 1,002 keys the bad one and s999 are gone, which leaves 1,000: a save that is refused
  // takes up no place under the limit.
  EXPECT_EQ(ReadBundleSaves(plan.saves).size(), kBundleMaxSaves);
}
