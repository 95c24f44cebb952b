// LoadConfig on real files: a temporary folder laid out as a program folder,
// a fake program file in it and Data/ beside it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "config/U_Config.h"
#include "config/U_HDS.h"
#include "config/U_RomCtrl.h"
#include "tests/support/ElfFixture.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace {

// Compared byte for byte, so key order and plain LF endings count. CheckURL is written empty
// although a missing CheckURL reads as about:blank.
const std::string kFirstRun =
    "[System]\n"
    "SoftName=游戏盒子\n"
    "UpdatePath=\n"
    "HomePage=about:blank\n"
    "ReportURL=about:blank\n"
    "CheckURL=\n";

// The order of members matters: dir is declared first because the initializers of the three paths
// use it. Passing false leaves Data/ out, which makes the first write fail.
struct ProgramFolder {
  TempDir dir;
  std::filesystem::path program = dir / "orvix";
  std::filesystem::path data = dir / "Data";
  std::filesystem::path config = dir / "Data" / "Config.dat";
  explicit ProgramFolder(bool withData = true) {
    WriteFile(program, MakeVersionedElf({2, 10, 0, 7}));
    if (withData) std::filesystem::create_directory(data);
  }
  // Each call builds a new TConfig from the program's path, so calling it twice stands for two
  // program starts on the same folder.
  TConfig Load() const { return TConfig(program.string()); }
};

}  // namespace

TEST(Config, FirstRunWritesExactlyTheSixLines) {
  ProgramFolder f;
  TConfig c = f.Load();
  EXPECT_EQ(ReadFile(f.config), kFirstRun);
  EXPECT_EQ(c.SoftName, "游戏盒子");
  EXPECT_EQ(c.UpdatePath, "");
  EXPECT_EQ(c.HomePage, "about:blank");
  EXPECT_EQ(c.ReportURL, "about:blank");
  EXPECT_EQ(c.CheckURL, "");  // read back from the file, not the read default
  EXPECT_EQ(c.Version, "2.10.0.7");
}

TEST(Config, SecondLoadLeavesTheFileByteForByte) {
  ProgramFolder f;
  f.Load();
  const std::string first = ReadFile(f.config);
  // Equal contents alone would not reveal a rewrite with the same bytes; the modification time is
  // compared for that.
  const auto stamp = std::filesystem::last_write_time(f.config);
  TConfig again = f.Load();
  EXPECT_EQ(ReadFile(f.config), first);
  EXPECT_EQ(std::filesystem::last_write_time(f.config), stamp);
  EXPECT_EQ(again.SoftName, "游戏盒子");
  EXPECT_EQ(again.CheckURL, "");
}

TEST(Config, AnExistingFileIsNeverRewritten) {
  ProgramFolder f;
  // Lacking keys, other spellings, CR LF, comments, quotes: all stay.
  const std::string bytes = "; mine\r\n[system]\r\n  HOMEPAGE = \"http://example.test/\" \r\nExtra=1\r\n";
  WriteFile(f.config, bytes);
  TConfig c = f.Load();
  // Reading copes with a lower-case section, an upper-case key, padding and quotes, and none of it
  // is normalised on disk. The keys that are absent are not added either.
  EXPECT_EQ(ReadFile(f.config), bytes);
  EXPECT_EQ(c.HomePage, "http://example.test/");
}

TEST(Config, MissingKeysTakeTheReadDefaults) {
  ProgramFolder f;
  WriteFile(f.config, "[System]\nOther=1\n");
  TConfig c = f.Load();
  EXPECT_EQ(c.SoftName, "游戏盒子");
  EXPECT_EQ(c.UpdatePath, "");
  EXPECT_EQ(c.HomePage, "about:blank");
  EXPECT_EQ(c.ReportURL, "about:blank");
  EXPECT_EQ(c.CheckURL, "about:blank");  // the read default differs from the written one
  EXPECT_EQ(ReadFile(f.config), "[System]\nOther=1\n");
}

TEST(Config, PresentButEmptyKeysAreEmpty) {
  ProgramFolder f;
  // A key with nothing after "=" counts as present, so its value is empty and the read default
  // does not step in.
  WriteFile(f.config, "[System]\nSoftName=\nUpdatePath=\nHomePage=\nReportURL=\nCheckURL=\n");
  TConfig c = f.Load();
  EXPECT_EQ(c.SoftName, "");
  EXPECT_EQ(c.UpdatePath, "");
  EXPECT_EQ(c.HomePage, "");
  EXPECT_EQ(c.ReportURL, "");
  EXPECT_EQ(c.CheckURL, "");
}

TEST(Config, ValuesAreRead) {
  ProgramFolder f;
  WriteFile(f.config,
            "[System]\nSoftName=Tamsu游戏盒\nUpdatePath=http://u.test/\nHomePage=http://h.test/\n"
            "ReportURL=http://r.test/\nCheckURL=http://c.test/check\n");
  TConfig c = f.Load();
  EXPECT_EQ(c.SoftName, "Tamsu游戏盒");
  EXPECT_EQ(c.UpdatePath, "http://u.test/");
  EXPECT_EQ(c.HomePage, "http://h.test/");
  EXPECT_EQ(c.ReportURL, "http://r.test/");
  EXPECT_EQ(c.CheckURL, "http://c.test/check");
}

TEST(Config, WithoutTheSystemSectionAllDefaults) {
  // Three ways to lack the section: a key before any header, the same key under another header,
  // and bytes that form no line of the format. None of them may leak a value such as "x", and none
  // counts as an empty file to be filled.
  for (const std::string& bytes : {std::string("SoftName=x\n"),
                                  std::string("[Other]\nSoftName=x\nCheckURL=y\n"), std::string("\xFF\xFE garbage")}) {
    ProgramFolder f;
    WriteFile(f.config, bytes);
    TConfig c = f.Load();
    EXPECT_EQ(c.SoftName, "游戏盒子");
    EXPECT_EQ(c.UpdatePath, "");
    EXPECT_EQ(c.HomePage, "about:blank");
    EXPECT_EQ(c.ReportURL, "about:blank");
    EXPECT_EQ(c.CheckURL, "about:blank");
    EXPECT_EQ(ReadFile(f.config), bytes);
  }
}

// A first start on a full disk creates the file and can write nothing into
// it; the next start writes the six lines as if there were no file.
TEST(Config, AnEmptyFileLeftByAFailedFirstRunIsWrittenAtTheNextStart) {
  ProgramFolder f;
  {
    // Every write of the process fails from its first byte, as on a full disk.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered in the copy. The hard limit stays as it was, so an
    // unprivileged process can raise the soft one again afterwards.
    struct rlimit none = old;
    none.rlim_cur = 0;
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the program can report.
    auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // EXPECT rather than ASSERT: a failed ASSERT would return here and leave the zero limit in
    // force for the tests that follow.
    EXPECT_THROW(f.Load(), EIniFileException);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
  }
  // The failed start must leave an existing, empty file; otherwise the next Load would only repeat
  // the ordinary first run.
  ASSERT_TRUE(std::filesystem::exists(f.config));
  ASSERT_EQ(ReadFile(f.config), "");
  TConfig c = f.Load();
  EXPECT_EQ(ReadFile(f.config), kFirstRun);
  EXPECT_EQ(c.SoftName, "游戏盒子");
  EXPECT_EQ(c.CheckURL, "");  // as written, not the read default
  // From then on it is an existing file: left as it is.
  const auto stamp = std::filesystem::last_write_time(f.config);
  f.Load();
  EXPECT_EQ(std::filesystem::last_write_time(f.config), stamp);
}

// What is not UTF-8 in the file would reach GTK and the accessibility bus
// as the window's title or a tab's caption.
TEST(Config, BytesThatAreNoTextAreReadInTheirDisplayForm) {
  ProgramFolder f;
  // The title and the addresses are repaired differently. In SoftName each bad byte becomes
  // U+FFFD, two for FF FE; in the addresses each becomes a percent escape, C0 AF giving %C0%AF.
  // The valid 游 in HomePage stays as it is.
  const std::string bytes =
      "[System]\nSoftName=Orvix\xFF\xFE\nUpdatePath=http://u.test/\xC0\xAF\nHomePage=http://h.test/\xFF?a=游\n"
      "ReportURL=http://r.test/\xE6\xB8\nCheckURL=http://c.test/\xED\xA0\x80\n";
  WriteFile(f.config, bytes);
  TConfig c = f.Load();
  EXPECT_EQ(c.SoftName, "Orvix\uFFFD\uFFFD");
  EXPECT_EQ(c.UpdatePath, "http://u.test/%C0%AF");
  EXPECT_EQ(c.HomePage, "http://h.test/%FF?a=游");
  EXPECT_EQ(c.ReportURL, "http://r.test/%E6%B8");
  EXPECT_EQ(c.CheckURL, "http://c.test/%ED%A0%80");
  EXPECT_EQ(ReadFile(f.config), bytes);
}

TEST(Config, ValuesAreCutAt2047InTheAnsiMeasure) {
  ProgramFolder f;
  std::string wide;
  // The character counts as two bytes in the ANSI measure, though it takes three in UTF-8. 1023 of
  // them make 2046 bytes and one more would make 2048, past the 2047 limit, so no half character
  // is kept. Plain letters fill all 2047.
  for (int i = 0; i < 1500; ++i) wide += "游";
  WriteFile(f.config, "[System]\nSoftName=" + wide + "\nHomePage=" + std::string(4000, 'h') + "\n");
  TConfig c = f.Load();
  std::string cut;
  for (int i = 0; i < 1023; ++i) cut += "游";
  EXPECT_EQ(c.SoftName, cut);
  EXPECT_EQ(c.HomePage, std::string(2047, 'h'));
}

TEST(Config, MissingDataFolderRaisesWithTheFullPath) {
  ProgramFolder f(false);
  try {
    f.Load();
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + f.config.string());
  }
  // Loading creates the file but not its folder.
  EXPECT_FALSE(std::filesystem::exists(f.data));
}

TEST(Config, AFailureNamesThePathInItsDisplayForm) {
  TempDir dir;
  // Linux file names are plain bytes, so a folder may hold 0xFF. The files are reached by the raw
  // name; only the message shows U+FFFD in its place.
  const auto folder = dir / "games\xFF";
  std::filesystem::create_directory(folder);
  WriteFile(folder / "orvix", MakeVersionedElf({1, 0, 0, 1}));
  try {
    TConfig c((folder / "orvix").string());
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.str() + "/games\uFFFD/Data/Config.dat");
  }
}

// Root writes and reads through permissions: these run as an ordinary user.
TEST(Config, ReadOnlyDataFolderRaisesWithTheFullPath) {
  ProgramFolder f;
  // Another user needs search permission on the outer folder to reach Data/ at all. Mode 0555
  // below then allows entering Data/ but not creating a file in it.
  chmod(f.dir.str().c_str(), 0755);
  chmod(f.data.c_str(), 0555);
  {
    ScopedOrdinaryUser user;
    try {
      f.Load();
      // ADD_FAILURE does not return, unlike FAIL, so the check after the block still runs.
      ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + f.config.string());
    }
  }
  EXPECT_FALSE(std::filesystem::exists(f.config));
}

TEST(Config, UnreadableFileGivesEveryReadDefault) {
  ProgramFolder f;
  // Both values differ from their read defaults, "x" and empty, so getting the defaults proves
  // that nothing was read. Unlike a failed write, an unreadable file raises no exception.
  WriteFile(f.config, "[System]\nSoftName=x\nCheckURL=\n");
  chmod(f.dir.str().c_str(), 0755);
  chmod(f.config.c_str(), 0);
  {
    ScopedOrdinaryUser user;
    TConfig c = f.Load();
    EXPECT_EQ(c.SoftName, "游戏盒子");
    EXPECT_EQ(c.CheckURL, "about:blank");
  }
  // Gives the file back its read permission so that ReadFile can open it when the tests are not
  // run as root.
  chmod(f.config.c_str(), 0644);
  EXPECT_EQ(ReadFile(f.config), "[System]\nSoftName=x\nCheckURL=\n");
}

TEST(Config, VersionComesFromTheProgramFile) {
  ProgramFolder f;
  // A file that is not ELF gives an empty version, while an ELF file cut to 40 bytes, shorter than
  // its own header, gives "-1". The version is taken anew at each Load, not from Config.dat.
  WriteFile(f.program, "not an ELF file");
  EXPECT_EQ(f.Load().Version, "");
  WriteFile(f.program, MakeVersionedElf({1, 0, 0, 19}).substr(0, 40));
  EXPECT_EQ(f.Load().Version, "-1");
  WriteFile(f.program, MakeVersionedElf({1, 0, 0, 19}));
  EXPECT_EQ(f.Load().Version, "1.0.0.19");
}

TEST(Config, MachineIdJoinsMacSerialAndBiosText) {
  ProgramFolder f;
  TConfig c = f.Load();
  // The expected text is built from the running machine's own values, so the test holds on any
  // computer. It fixes the order of the three parts and that nothing separates them.
  EXPECT_EQ(c.MachineID, GetMacAddress() + THDS().Serial + TRomCtrl().GetBiosText());
}
