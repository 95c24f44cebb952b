// Opening Ruffle bundles from outside, zipped and as folders, and unpacking
// them: what Ruffle's documentation shows opens, everything hostile is
// refused with its reason and leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "bundle/BundleReader.h"
#include "library/Leftovers.h"
#include "tests/support/Swf.h"
#include "tests/support/TempDir.h"
#include "tests/unit/bundle_zips.h"

namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// Its url names content/game.swf, which both Basic and Folder write, so a bundle with this text is
// complete before a case spoils it.
const std::string kInfo = "[bundle]\nname = \"Game\"\nurl = \"file:///game.swf\"\n";

std::string InfoWithUrl(const std::string& url) { return "[bundle]\nname = \"Game\"\nurl = \"" + url + "\"\n"; }

// Bytes that deflate cannot shrink.
std::string Noise(std::size_t size) {
  // A xorshift generator with a fixed start gives the same bytes on each run. The start must not
  // be zero, because shifts and xors would then yield nothing but zeros.
  std::string s(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// A zipped bundle in `dir`: `fill` adds its entries, `edit` then works on
// its bytes.
std::string Zip(const fs::path& dir, const std::function<void(ZipMaker&)>& fill,
                const std::function<void(std::string&)>& edit = {}) {
  // The name is fixed, so a folder can hold just one bundle made this way; each case therefore
  // needs a folder of its own.
  const fs::path path = dir / "game.ruf";
  {
    // The inner scope destroys the ZipMaker before the file is read back, so it no longer holds
    // the archive while edit changes the bytes.
    ZipMaker zip(path.string());
    fill(zip);
  }
  // A default-made std::function tests as false, so calls without an edit leave the archive as it
  // was written. An edit may also change the length, as the cutting cases do.
  if (edit) {
    std::string bytes = ReadFile(path);
    edit(bytes);
    WriteFile(path, bytes);
  }
  return path.string();
}

// The usual start of a zipped bundle: its TOML and its movie.
void Basic(ZipMaker& zip, const std::string& info = kInfo) {
  // This adds two entries, one of them a file of content/. The cases that test limits on files and
  // entries count on exactly that.
  zip.File("ruffle-bundle.toml", info).File("content/game.swf", MakeSwf(10, 20, 30));
}

// A bundle folder in `dir` with the usual TOML and movie, then `fill`.
std::string Folder(const fs::path& dir, const std::function<void(const fs::path&)>& fill) {
  const fs::path root = dir / "game";
  fs::create_directories(root / "content");
  WriteFile(root / "ruffle-bundle.toml", kInfo);
  WriteFile(root / "content/game.swf", MakeSwf(10, 20, 30));
  // fill runs last, so it can remove or replace the usual files as well as add to them.
  fill(root);
  return root.string();
}

// Opens `path` and unpacks it into `target`; the refusal, if any.
std::optional<BundleRefused> Attempt(const std::string& path, const fs::path& target) {
  // Opening and unpacking share one try, so a refusal counts the same whichever step gives it.
  // Other exceptions pass through and fail the test, as an error that is not a refusal would not
  // be the expected result.
  try {
    RuffleBundle bundle = RuffleBundle::Open(path);
    bundle.ExtractTo(target.string());
  } catch (const BundleRefused& e) {
    return e;
  }
  return std::nullopt;
}

// Folders are listed along with files, by their path relative to dir. Sorting is needed because a
// directory iterator gives no fixed order.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> names;
  for (auto& e : fs::recursive_directory_iterator(dir)) names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Each row spoils an otherwise good bundle in one way. The loop at the end opens it, then compares
// the entry and reason given and looks for leftovers.
TEST(RuffleBundle, EveryHostileBundleIsRefusedWithItsReasonAndNothingWritten) {
  struct Hostile {
    std::string what;
    std::function<std::string(const fs::path&)> make;  // the bundle's path
    // Empty where the refusal concerns the archive as a whole and not one entry.
    std::string entry;                                 // the entry the refusal names
    std::string reason;                                // a part of its reason
  };
  // Repetitive text that packs well but still leaves a run of packed bytes, for the cases that cut
  // or spoil the archive's data.
  const std::string many = [] {
    std::string s;
    for (int i = 0; i < 40; ++i) s += "<line n=\"" + std::to_string(i) + "\">text that deflate packs</line>\n";
    return s;
  }();
  const std::vector<Hostile> cases = {
      {"an entry named ../x",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.File("../x", "evil");
         });
       },
       "../x", "leads out of its folder"},
      {"an entry leading out of content/",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // The path starts in content/ but climbs twice: the first .. returns to the bundle's
           // root and the second leaves it. A check of the first folder alone would accept it.
           z.File("content/../../x", "evil");
         });
       },
       "content/../../x", "leads out of its folder"},
      {"an absolute entry",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.File("/tmp/orvix-evil", "evil");
         });
       },
       "/tmp/orvix-evil", "is an absolute path"},
      {"an entry on a drive",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // On Linux C: is an ordinary folder name, so a plain test for a leading slash would let
           // this through.
           z.File("C:/x.swf", "evil");
         });
       },
       "C:/x.swf", "is an absolute path"},
      {"an entry with backslashes",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // The C++ escapes give content\..\..\x. Split only at forward slashes, this is one
           // harmless-looking name, so the backslash itself has to be the reason for refusal.
           z.File("content\\..\\..\\x", "evil");
         });
       },
       "content\\..\\..\\x", "backslash"},
      {"a symbolic link",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // Kind sets the Unix file type of the entry. For a link, the entry's data is the path
           // it points to.
           z.Kind("content/level.swf", "/etc/passwd", S_IFLNK);
         });
       },
       "content/level.swf", "is a symbolic link"},
      {"a character device",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.Kind("content/tty", "", S_IFCHR);
         });
       },
       "content/tty", "is a device"},
      {"a block device",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.Kind("content/disk", "", S_IFBLK);
         });
       },
       "content/disk", "is a device"},
      {"a pipe",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.Kind("content/fifo", "", S_IFIFO);
         });
       },
       "content/fifo", "is a pipe"},
      {"a socket",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.Kind("content/sock", "", S_IFSOCK);
         });
       },
       "content/sock", "is a socket"},
      {"a name twice",
       [](auto d) {
         return Zip(
             d,
             [](ZipMaker& z) {
               Basic(z);
               z.File("content/aa.swf", "one").File("content/ab.swf", "two");
             },
             [](std::string& b) { ZipRename(b, "content/ab.swf", "content/aa.swf"); });
       },
       "", "holds two entries of the same name"},
      {"names that differ only in case",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // The second of the two names is refused, and the reason quotes the first one.
           z.File("content/Level.swf", "a").File("content/level.swf", "b");
         });
       },
       "content/level.swf", "differs only in case from content/Level.swf"},
      {"a file used as a folder",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           z.File("content/data", "a").File("content/data/map.xml", "b");
         });
       },
       "content/data/map.xml", "lies inside content/data, which is a file"},
      {"a zip bomb that declares gigabytes",
       [](auto d) {
         return Zip(
             d,
             [](ZipMaker& z) {
               Basic(z);
               z.File("content/bomb.bin", std::string(1u << 20, '\0'));
             },
             [](std::string& b) { ZipDeclareSize(b, "content/bomb.bin", 0xC0000000u); });
       },
       "content/bomb.bin", "claims to unpack to more than its packed data can give"},
      {"a zip bomb that hides its size",
       [](auto d) {
         return Zip(
             d,
             [](ZipMaker& z) {
               Basic(z);
               z.File("content/bomb.bin", std::string(16u << 20, '\0'));
             },
             [](std::string& b) { ZipDeclareSize(b, "content/bomb.bin", 1000); });
       },
       "content/bomb.bin", "unpacks to more than the 1000 bytes it declares"},
      {"more than 2 GiB",
       [](auto d) {
         return Zip(
             d,
             [](ZipMaker& z) {
               Basic(z);
               // Noise keeps the packed data near 2,300,000 bytes. The declared 2,300,000,000 is
               // then about 1000 times as much, which deflate could still just reach, so the entry
               // passes the ratio check and meets the limit of 2,147,483,648 bytes instead. Data
               // that shrinks would be refused for the wrong reason.
               z.File("content/big.bin", Noise(2300000));
             },
             [](std::string& b) { ZipDeclareSize(b, "content/big.bin", 2300000000u); });
       },
       "content/big.bin", "past 2 GiB"},
      {"more than 2,000 files",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // With content/game.swf these make 2001 files, so f2000 is the first one too many.
           // ruffle-bundle.toml does not count towards the limit.
           for (int i = 1; i <= 2000; ++i) z.File("content/f" + std::to_string(i), "x", ZIP_CM_STORE);
         });
       },
       "content/f2000", "one file more than the 2,000"},
      {"more than 10,000 entries",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // 9999 folders and the two entries from Basic make 10,001. Folders are used so that the
           // lower limit on files is not reached first.
           for (int i = 0; i < 9999; ++i) z.Folder("content/d" + std::to_string(i) + "/");
         });
       },
       "", "more than 10,000 entries"},
      {"a truncated archive",
       [](auto d) {
         return Zip(
             d, [](ZipMaker& z) { Basic(z); }, [](std::string& b) { b.resize(b.size() * 6 / 10); });
       },
       "", "cut short"},
      {"an archive missing its middle",
       [&many](auto d) {
         return Zip(
             d,
             [&many](ZipMaker& z) {
               Basic(z);
               z.File("content/level.xml", many);
             },
             [](std::string& b) { b = b.substr(0, b.size() / 3) + b.substr(b.size() / 2); });
       },
       "", "damaged"},
      {"damaged packed data",
       [&many](auto d) {
         return Zip(
             d,
             [&many](ZipMaker& z) {
               Basic(z);
               z.File("content/level.xml", many);
             },
             [](std::string& b) { ZipSpoilData(b, "content/level.xml"); });
       },
       "content/level.xml", "is damaged"},
      {"not a zip at all",
       [](auto d) {
         // The text begins with the two letters that also start a zip, so looking at those alone
         // would not be enough.
         WriteFile(d / "game.ruf", "PK but not really a zip archive at all");
         return (d / "game.ruf").string();
       },
       "", "is not a zip archive"},
      {"no ruffle-bundle.toml", [](auto d) { return Zip(d, [](ZipMaker& z) { z.File("content/game.swf", "x"); }); },
       "ruffle-bundle.toml", "is missing"},
      {"ruffle-bundle.toml as a folder",
       [](auto d) {
         // The entry's name ends in a slash, which marks a folder in a zip; the refusal gives the
         // name without it.
         return Zip(d, [](ZipMaker& z) { z.Folder("ruffle-bundle.toml/").File("content/game.swf", "x"); });
       },
       "ruffle-bundle.toml", "is a folder"},
      {"malformed TOML", [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, "[bundle\nname = "); }); },
       "ruffle-bundle.toml", "is not valid TOML"},
      {"no name",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, "[bundle]\nurl = \"file:///game.swf\"\n"); }); },
       "ruffle-bundle.toml", "has no bundle.name"},
      {"no url", [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, "[bundle]\nname = \"Game\"\n"); }); },
       "ruffle-bundle.toml", "has no bundle.url"},
      {"a file: url outside content/",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, InfoWithUrl("file:///../ruffle-bundle.toml")); }); },
       "ruffle-bundle.toml", "leads out of its folder"},
      {"a javascript: url",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, InfoWithUrl("javascript:alert(1)")); }); },
       "ruffle-bundle.toml", "the scheme javascript:, which Orvix does not open"},
      {"a data: url",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, InfoWithUrl("data:text/html,<b>x</b>")); }); },
       "ruffle-bundle.toml", "the scheme data:, which Orvix does not open"},
      {"an orvix: url",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, InfoWithUrl("orvix://data/left.html")); }); },
       "ruffle-bundle.toml", "the scheme orvix:, which Orvix does not open"},
      {"a url naming no file there",
       [](auto d) { return Zip(d, [](ZipMaker& z) { Basic(z, InfoWithUrl("file:///missing.swf")); }); },
       "ruffle-bundle.toml", "names file:///missing.swf, a file content/ does not hold"},
      {"a name that is not UTF-8",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // The byte e9 is an accented e in Latin-1 but is not valid UTF-8 before a dot. The
           // expected entry shows U+FFFD, bytes ef bf bd, in its place, so the refusal's own text
           // can be displayed.
           z.File("content/caf\xe9.swf", "x");
         });
       },
       "content/caf\xef\xbf\xbd.swf", "not valid UTF-8"},
      {"TOML that is not UTF-8",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) { Basic(z, "[bundle]\nname = \"Caf\xe9\"\nurl = \"file:///game.swf\"\n"); });
       },
       "ruffle-bundle.toml", "is not valid UTF-8"},
      {"saves that are not UTF-8",
       [](auto d) {
         return Zip(d, [](ZipMaker& z) {
           Basic(z);
           // Apart from the one bad byte this is well-formed JSON, so the encoding has to be
           // checked for the saves as well as for the TOML.
           z.File("orvix-saves.json", "{\"version\": 1, \"saves\": {\"k\": \"caf\xe9\"}}");
         });
       },
       "orvix-saves.json", "is not valid UTF-8"},
      {"a link in a folder bundle",
       [](auto d) {
         return Folder(d, [](const fs::path& r) { fs::create_symlink("/etc/passwd", r / "content/level.swf"); });
       },
       "content/level.swf", "is a symbolic link"},
      {"a folder bundle whose content/ is a link",
       [](auto d) {
         fs::create_directories(d / "elsewhere");
         // The link leads to a folder that does hold a game.swf, so a reader that followed it
         // would find its movie and open the bundle. The link must be noticed on content/ itself,
         // not just on what lies inside.
         WriteFile(d / "elsewhere/game.swf", "x");
         return Folder(d, [d](const fs::path& r) {
           fs::remove_all(r / "content");
           fs::create_directory_symlink(d / "elsewhere", r / "content");
         });
       },
       "content", "is a symbolic link"},
      {"a link to a folder deep in a folder bundle",
       [](auto d) {
         return Folder(d, [](const fs::path& r) {
           fs::create_directories(r / "content/a/b");
           // Following this link would walk the whole file system, so each level has to be checked
           // before the reader goes down into it.
           fs::create_directory_symlink("/", r / "content/a/b/root");
         });
       },
       "content/a/b/root", "is a symbolic link"},
      {"a folder bundle whose ruffle-bundle.toml is a link",
       [](auto d) {
         WriteFile(d / "info.toml", kInfo);
         return Folder(d, [d](const fs::path& r) {
           fs::remove(r / "ruffle-bundle.toml");
           // The target is a valid TOML file, which leaves the link as the sole reason to refuse.
           fs::create_symlink(d / "info.toml", r / "ruffle-bundle.toml");
         });
       },
       "ruffle-bundle.toml", "is a symbolic link"},
      {"a pipe in a folder bundle",
       [](auto d) {
         // Opening a pipe for reading normally waits for a writer, so the file's type must be
         // known before it is opened. A failed ASSERT here leaves just this lambda; the case
         // itself goes on.
         return Folder(d, [](const fs::path& r) { ASSERT_EQ(mkfifo((r / "content/fifo").c_str(), 0600), 0); });
       },
       "content/fifo", "is a pipe"},
      {"a socket in a folder bundle",
       [](auto d) {
         return Folder(d, [](const fs::path& r) {
           int s = socket(AF_UNIX, SOCK_STREAM, 0);
           sockaddr_un a{};
           a.sun_family = AF_UNIX;
           std::string p = (r / "content/sock").string();
           // Strictly less, because the path needs a closing zero; the a{} above has already
           // zeroed the array, so the copy need not add one.
           ASSERT_LT(p.size(), sizeof(a.sun_path));
           p.copy(a.sun_path, p.size());
           ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
           // Closing the descriptor does not remove the socket's file, so it is still there for
           // the reader to find.
           close(s);
         });
       },
       "content/sock", "is a socket"},
      {"names in a folder bundle that differ only in case",
       [](auto d) {
         return Folder(d, [](const fs::path& r) {
           // Needs a file system that tells the two names apart. The capital L sorts before the
           // small one, so the small one is expected to be refused.
           WriteFile(r / "content/Level.swf", "a");
           WriteFile(r / "content/level.swf", "b");
         });
       },
       "content/level.swf", "differs only in case from content/Level.swf"},
      {"a folder bundle's name that is not UTF-8",
       [](auto d) { return Folder(d, [](const fs::path& r) { WriteFile(r / "content/caf\xe9.swf", "x"); }); },
       "content/caf\xef\xbf\xbd.swf", "not valid UTF-8"},
      {"more than 2,000 files in a folder bundle",
       [](auto d) {
         return Folder(d, [](const fs::path& r) {
           // The folder's names are expected to be taken in sorted order: game.swf comes after f1
           // to f2000 and is therefore file 2001, although it was written first.
           for (int i = 1; i <= 2000; ++i) WriteFile(r / ("content/f" + std::to_string(i)), "x");
         });
       },
       "content/game.swf", "one file more than the 2,000"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, removed before the next one, so no case sees another's files.
    TempDir dir;
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    const std::string path = c.make(dir / "in");
    // The target lies in out/, apart from the bundle in in/, so that whatever unpacking leaves
    // behind shows up on its own.
    std::optional<BundleRefused> refusal = Attempt(path, dir / "out/game.files");
    // Stops the whole test, not just this case, since the checks below use the refusal.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->Bundle(), path);
    EXPECT_EQ(refusal->Entry(), c.entry);
    EXPECT_NE(refusal->Reason().find(c.reason), std::string::npos) << refusal->Reason();
    EXPECT_NE(std::string(refusal->what()).find(path), std::string::npos) << refusal->what();
    // Checks all of out/ and not just the target, so a temporary folder left beside it would fail
    // too.
    EXPECT_EQ(EntryNames(dir / "out"), Strings{});
  }
}

TEST(RuffleBundle, TheBundleRuffleDocumentsOpensZippedAndAsAFolder) {
  TempDir dir;
  const std::string info =
      "[bundle]\nname = \"Super Mario 63\"\nurl = \"file:///game.swf\"\n\n"
      "[player.parameters]\nkey = \"value\"\nfavourite_number = \"5\"\n";
  const std::string movie = MakeSwf(200, 40, 40), level = MakeSwf(40, 200, 40), locale = "<locale lang=\"en\"/>";
  const fs::path folder = dir / "mario";
  fs::create_directories(folder / "content/locale");
  WriteFile(folder / "ruffle-bundle.toml", info);
  WriteFile(folder / "content/game.swf", movie);
  WriteFile(folder / "content/level.swf", level);
  WriteFile(folder / "content/locale/en.xml", locale);
  {
    ZipMaker zip((dir / "mario.ruf").string());
    // The zip has entries for the folders themselves and a movie stored unpacked next to entries
    // added with the default method. None of this may show in the results, which are compared with
    // those of the plain folder.
    zip.File("ruffle-bundle.toml", info).Folder("content/").File("content/game.swf", movie, ZIP_CM_STORE);
    zip.File("content/level.swf", level).Folder("content/locale/").File("content/locale/en.xml", locale);
  }
  // Paths are relative to content/, in sorted order and without the folders.
  const std::vector<BundleFile> files = {
      {"game.swf", movie.size()}, {"level.swf", level.size()}, {"locale/en.xml", locale.size()}};
  // A bundle folder can be opened by its own path or by that of its ruffle-bundle.toml; both must
  // give the same as the zip.
  for (const fs::path& path : {folder, folder / "ruffle-bundle.toml", dir / "mario.ruf"}) {
    SCOPED_TRACE(path.string());
    RuffleBundle bundle = RuffleBundle::Open(path.string());
    EXPECT_EQ(bundle.Info().name, "Super Mario 63");
    EXPECT_EQ(bundle.Info().url, "file:///game.swf");
    // Parameters come out sorted by key, so favourite_number is first although the TOML gives key
    // first.
    EXPECT_EQ(bundle.Info().player.parameters,
              (std::vector<std::pair<std::string, std::string>>{{"favourite_number", "5"}, {"key", "value"}}));
    EXPECT_EQ(bundle.Info().warnings, Strings{});
    EXPECT_EQ(bundle.Files(), files);
    ASSERT_NE(bundle.Movie(), nullptr);
    EXPECT_EQ(bundle.Movie()->path, "game.swf");
    EXPECT_TRUE(bundle.Saves().empty());

    // The hash gives each of the three paths its own output folder, with a name free of slashes.
    // That folder must exist beforehand, while the targets inside it must not.
    const fs::path out = dir / ("out-" + std::to_string(std::hash<std::string>{}(path.string())));
    fs::create_directories(out);
    bundle.ExtractTo((out / "all").string());
    EXPECT_EQ(Tree(out / "all"), (Strings{"game.swf", "level.swf", "locale", "locale/en.xml"}));
    EXPECT_EQ(ReadFile(out / "all/game.swf"), movie);
    EXPECT_EQ(ReadFile(out / "all/locale/en.xml"), locale);

    // The way a kept game lays them out: the movie apart, the rest flat.
    int n = 0;
    // The callback picks each file's place below the target, and nullopt leaves the file out.
    // Files come in the order of Files(), so level.swf takes 0 and locale/en.xml takes 1, giving
    // 0000-level.swf and 0001-en.xml. For a path without a slash, npos + 1 wraps to 0 and the
    // whole name is kept.
    bundle.ExtractTo((out / "files").string(), [&](const BundleFile& f) -> std::optional<std::string> {
      if (f.path == "game.swf") return std::nullopt;
      return "000" + std::to_string(n++) + "-" + f.path.substr(f.path.find_last_of('/') + 1);
    });
    bundle.ExtractFile(*bundle.Movie(), (out / "movie.swf").string());
    EXPECT_EQ(Tree(out / "files"), (Strings{"0000-level.swf", "0001-en.xml"}));
    EXPECT_EQ(ReadFile(out / "files/0001-en.xml"), locale);
    EXPECT_EQ(ReadFile(out / "movie.swf"), movie);
    // Nothing but the three results may remain, so temporary names used on the way have to be
    // gone.
    EXPECT_EQ(EntryNames(out), (Strings{"all", "files", "movie.swf"}));
  }
}

TEST(RuffleBundle, UnpackingNeverReplacesAndLeavesNothingWhenItCannot) {
  TempDir dir;
  const std::string path = Zip(dir.path(), [](ZipMaker& z) {
    Basic(z);
    z.File("content/a/b.xml", "<b/>");
  });
  RuffleBundle bundle = RuffleBundle::Open(path);
  // One target is a folder with a file in it and the other a plain file; both methods must refuse
  // both.
  fs::create_directories(dir / "out/taken");
  WriteFile(dir / "out/taken/mine", "mine");
  WriteFile(dir / "out/file", "mine");
  for (const char* taken : {"taken", "file"}) {
    try {
      bundle.ExtractTo((dir / "out" / taken).string());
      ADD_FAILURE() << "unpacked over " << taken;
    } catch (const std::system_error& e) {
      // An occupied target is the caller's problem and not the bundle's, so it comes as a
      // system_error with EEXIST and not as BundleRefused.
      EXPECT_EQ(e.code().value(), EEXIST);
    }
    try {
      bundle.ExtractFile(*bundle.Movie(), (dir / "out" / taken).string());
      ADD_FAILURE() << "unpacked over " << taken;
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EEXIST);
    }
  }
  // The error alone is not enough: what was there before has to be unchanged.
  EXPECT_EQ(ReadFile(dir / "out/taken/mine"), "mine");
  EXPECT_EQ(ReadFile(dir / "out/file"), "mine");

  // Placements that are no path, or that clash, fail before anything is
  // written.
  const std::vector<std::function<std::optional<std::string>(const BundleFile&)>> bad = {
      [](const BundleFile&) { return std::string("../escape"); },
      [](const BundleFile&) { return std::string("/tmp/escape"); },
      [](const BundleFile&) { return std::string("same"); },
      [](const BundleFile& f) { return f.path == "game.swf" ? std::string("x") : std::string("X"); },
  };
  // The bundle has two files, so "same" gives both one place, and x and X clash because case is
  // ignored here as well. The exception is invalid_argument, as the fault lies in the placement
  // and not in the bundle.
  for (const auto& place : bad)
    EXPECT_THROW(bundle.ExtractTo((dir / "out/new").string(), place), std::invalid_argument);
  EXPECT_EQ(EntryNames(dir / "out"), (Strings{"file", "taken"}));

  // A target whose folder does not exist.
  EXPECT_THROW(bundle.ExtractTo((dir / "nowhere/new").string()), std::system_error);
  EXPECT_EQ(EntryNames(dir.path()), (Strings{"game.ruf", "out"}));
}

TEST(RuffleBundle, WhatABundleHoldsBesideContentIsIgnoredWithAWarning) {
  TempDir dir;
  const std::string path = Zip(dir.path(), [](ZipMaker& z) {
    // The url is on the web, so Movie() is null even though Basic still puts a game.swf into
    // content/. That file is listed all the same, which is why Files() has one entry.
    Basic(z, "[bundle]\nname = \"Logo\"\nurl = \"https://ruffle.rs/demo/logo-anim.swf\"\nicon = \"x\"\n");
    // Two files in extras/ must give one warning, since what lies outside content/ is reported by
    // its top-level name.
    z.File("README.txt", "hello").File("extras/a.png", "png").File("extras/b.png", "png");
    // The saves file is the one extra name at the top level that is read and not warned about.
    z.File("orvix-saves.json", "{\"version\": 1, \"saves\": {\"ruffle.rs/demo/logo-anim.swf/s\": \"AAAA\"}}");
  });
  RuffleBundle bundle = RuffleBundle::Open(path);
  EXPECT_EQ(bundle.Info().target.address, "https://ruffle.rs/demo/logo-anim.swf");
  EXPECT_EQ(bundle.Movie(), nullptr);
  EXPECT_EQ(bundle.Files().size(), 1u);
  EXPECT_EQ(bundle.Saves(), (std::map<std::string, std::string>{{"ruffle.rs/demo/logo-anim.swf/s", "AAAA"}}));
  // The order is part of the check: warnings from the TOML come first, then those about ignored
  // names.
  EXPECT_EQ(
      bundle.Info().warnings,
      (Strings{"Unknown field bundle.icon ignored",
               "README.txt ignored: a bundle holds ruffle-bundle.toml and content/ (and Orvix's orvix-saves.json)",
               "extras ignored: a bundle holds ruffle-bundle.toml and content/ (and Orvix's orvix-saves.json)"}));
}

// The two constants are defined apart but must stay equal. If one changed alone, a clean-up that
// looks for kDownloadFolderPrefix would no longer match folders named with kBundleTempPrefix.
TEST(RuffleBundle, UnpacksIntoTheFoldersTheStartUpCleansUp) { EXPECT_EQ(kBundleTempPrefix, kDownloadFolderPrefix); }
