// The Windows private-profile rules of config/IniFile, as tables on text and
// on real files.
#include "config/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TempDir.h"

namespace {

// `expected` tells two outcomes apart: `nullopt` for a key that isn't found and an empty string
// for one that is there without a value.
struct ReadCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::optional<std::string> expected;
};

}  // namespace

TEST(IniRead, FollowsTheProfileRules) {
  // Trimming comes before unquoting, and one matching outer pair is removed: `k=  "x"  ` gives
  // `x`, while `k="  quoted  "` keeps its inner spaces. A single or mismatched quote is part of
  // the value. The search ends with the first section of that name, so with `a` in `[S]` and `k`
  // in a later `[s]`, the key `k` is absent even though the second header matches.
  const ReadCase cases[] = {
      {"plain", "[System]\nSoftName=Box\n", "System", "SoftName", "Box"},
      {"section name case", "[system]\nSoftName=Box\n", "SYSTEM", "SoftName", "Box"},
      {"key name case", "[System]\nsoftname=Box\n", "System", "SOFTNAME", "Box"},
      {"spaces around key and value", "[System]\n  SoftName  =   Box Two  \n", "System", "SoftName",
       "Box Two"},
      {"tabs around key and value", "[System]\n\tSoftName\t=\tBox\t\n", "System", "SoftName", "Box"},
      {"spaces inside the brackets", "[  System  ]\nSoftName=Box\n", "System", "SoftName", "Box"},
      {"indented header", "   [System]\nSoftName=Box\n", "System", "SoftName", "Box"},
      {"names asked for are trimmed", "[System]\nSoftName=Box\n", " System ", " SoftName ", "Box"},
      {"double quotes", "[S]\nk=\"  quoted  \"\n", "S", "k", "  quoted  "},
      {"single quotes", "[S]\nk='quoted'\n", "S", "k", "quoted"},
      {"quotes after trimming", "[S]\nk=  \"x\"  \n", "S", "k", "x"},
      {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
      {"unmatched quotes stay", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
      {"leading quote only stays", "[S]\nk=\"x\n", "S", "k", "\"x"},
      {"a lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
      {"inner quotes stay", "[S]\nk=a\"b\"\n", "S", "k", "a\"b\""},
      {"present and empty", "[S]\nk=\n", "S", "k", ""},
      {"present, only spaces", "[S]\nk=   \n", "S", "k", ""},
      {"absent key", "[S]\nother=1\n", "S", "k", std::nullopt},
      {"absent section", "[T]\nk=1\n", "S", "k", std::nullopt},
      {"key of another section", "[S]\n[T]\nk=1\n", "S", "k", std::nullopt},
      {"key before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
      {"comment line", "[S]\n;k=1\n", "S", "k", std::nullopt},
      {"indented comment line", "[S]\n   ;k=1\n", "S", "k", std::nullopt},
      {"';' after the start is no comment", "[S]\nk=1 ;note\n", "S", "k", "1 ;note"},
      {"line without '='", "[S]\nk\n", "S", "k", std::nullopt},
      {"first '=' splits", "[S]\nk=a=b\n", "S", "k", "a=b"},
      {"CR LF", "[S]\r\nk=v\r\nz=w\r\n", "S", "k", "v"},
      {"CR LF, empty value", "[S]\r\nk=\r\n", "S", "k", ""},
      {"last line without line end", "[S]\nk=v", "S", "k", "v"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
      {"UTF-8 value", "[System]\nSoftName=游戏盒子\n", "System", "SoftName", "游戏盒子"},
      {"non-ASCII names", "[系统]\n名字=盒子\n", "系统", "名字", "盒子"},
      {"duplicate key: the first", "[S]\nk=1\nk=2\n", "S", "k", "1"},
      {"duplicate section: the first", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "1"},
      {"duplicate section: only the first is searched", "[S]\na=1\n[s]\nk=2\n", "S", "k", std::nullopt},
      {"header without ']' is no header", "[S\nk=1\n", "S", "k", std::nullopt},
      {"text after ']' ignored", "[S] trailing\nk=1\n", "S", "k", "1"},
      {"empty key name never matches", "[S]\n=1\n", "S", "", std::nullopt},
      {"empty file", "", "S", "k", std::nullopt},
      {"blank lines", "\n\n[S]\n\nk=v\n\n", "S", "k", "v"},
  };
  for (const auto& c : cases) EXPECT_EQ(ini::FindValue(c.text, c.section, c.key), c.expected) << c.name;
}

TEST(IniRead, SeveralKeysInOnePassReadAsEachAlone) {
  // Only the first `[S]` counts. There `a` is 1 (the later `dup` loses), `B` is two without its
  // quotes, the `;c` line is a comment and ` c ` is 3. `d` stands in the second `[S]` and `e` in a
  // `[T]`, so both are absent.
  const std::string text = "[T]\nb=other\n[S]\na=1\nB=\"two\"\na=dup\n;c=no\n c = 3 \n[S]\nd=4\n[T]\ne=5\n";
  // `a` and `A` name the same key, and a single pass has to fill both slots.
  const std::vector<std::string_view> keys = {"a", "b", "A", " c ", "", "d", "e", "missing"};
  const std::vector<std::optional<std::string>> expected = {"1", "two", "1", "3", std::nullopt, std::nullopt,
                                                            std::nullopt, std::nullopt};
  EXPECT_EQ(ini::FindValues(text, " s ", keys), expected);
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(ini::FindValue(text, "S", keys[i]), expected[i]) << i;
}

namespace {

// `after` is the whole text, so a case also fails when a write disturbs a line it wasn't asked to
// change.
struct WriteCase {
  const char* name;
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

}  // namespace

TEST(IniWrite, FollowsTheProfileRules) {
  // A replaced line is written anew: the file's spelling of the name stays and the spaces around
  // it go, so `  MyKey = old ` becomes `MyKey=new`. A new key goes right after the last key of the
  // first matching section, or after its header when it has none; blank lines and comments behind
  // that point move down. `SetValue` trims the names it is given but not the value, hence `k= v `.
  const WriteCase cases[] = {
      {"empty file", "", "System", "SoftName", "游戏盒子", "[System]\nSoftName=游戏盒子\n"},
      {"new key at the end of its section", "[S]\na=1\n", "S", "b", "2", "[S]\na=1\nb=2\n"},
      {"new key after the last key, before blank line and next section", "[S]\na=1\n\n[T]\nx=1\n", "S", "b",
       "2", "[S]\na=1\nb=2\n\n[T]\nx=1\n"},
      {"new key before a trailing comment", "[S]\na=1\n; about T\n[T]\n", "S", "b", "2",
       "[S]\na=1\nb=2\n; about T\n[T]\n"},
      {"new key in a section without keys", "[S]\n\n[T]\n", "S", "b", "2", "[S]\nb=2\n\n[T]\n"},
      {"new key, last line without line end", "[S]\na=1", "S", "b", "2", "[S]\na=1\nb=2\n"},
      {"new key, header without line end", "[S]", "S", "b", "2", "[S]\nb=2\n"},
      {"new section at the end", "[T]\nx=1\n", "S", "k", "v", "[T]\nx=1\n[S]\nk=v\n"},
      {"new section, last line without line end", "[T]\nx=1", "S", "k", "v", "[T]\nx=1\n[S]\nk=v\n"},
      {"replace in place", "[S]\na=1\nb=2\nc=3\n", "S", "b", "two", "[S]\na=1\nb=two\nc=3\n"},
      {"replace keeps the file's spelling of the key", "[S]\n  MyKey = old \n", "s", "MYKEY", "new",
       "[S]\nMyKey=new\n"},
      {"replace with empty", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
      {"replace keeps CR LF", "[S]\r\nk=v\r\n", "S", "k", "w", "[S]\r\nk=w\r\n"},
      {"new line takes the file's CR LF", "[S]\r\na=1\r\n", "S", "b", "2", "[S]\r\na=1\r\nb=2\r\n"},
      {"replace the first of duplicate keys", "[S]\nk=1\nk=2\n", "S", "k", "x", "[S]\nk=x\nk=2\n"},
      {"append to the first of duplicate sections", "[S]\na=1\n[S]\nk=2\n", "S", "k", "x",
       "[S]\na=1\nk=x\n[S]\nk=2\n"},
      {"section name case", "[system]\na=1\n", "System", "b", "2", "[system]\na=1\nb=2\n"},
      {"comment is not a key; no keys: right after the header", "[S]\n;k=1\n", "S", "k", "2",
       "[S]\nk=2\n;k=1\n"},
      {"names written trimmed", "", " S ", " k ", " v ", "[S]\nk= v \n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[S]\na=1\n", "S", "a", "2", "\xEF\xBB\xBF[S]\na=2\n"},
      {"other bytes kept", "; head\n[S]\r\n a = 1 \n\n", "S", "b", "2", "; head\n[S]\r\n a = 1 \nb=2\n\n"},
      // A lone CR ends no line for the reader: the key must not be glued onto it.
      {"new key after a last line ending in a lone CR", "[System]\r\nHomePage=http://a/\r", "System", "ReportURL",
       "x", "[System]\r\nHomePage=http://a/\r\nReportURL=x\r\n"},
      {"new section after a last line ending in a lone CR", "[T]\r\nx=1\r", "S", "k", "v",
       "[T]\r\nx=1\r\n[S]\r\nk=v\r\n"},
      {"replace on a last line ending in a lone CR", "[S]\nk=1\r", "S", "k", "2", "[S]\nk=2\r"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini::SetValue(c.before, c.section, c.key, c.value), c.after) << c.name;
}

TEST(IniWrite, RefusesNamesAndValuesThatWouldBreakTheFile) {
  // A line break would end the value early and turn the rest into a line of its own; a lone CR is
  // refused as well.
  EXPECT_THROW(ini::SetValue("", "S", "k", "a\nb"), std::invalid_argument);
  EXPECT_THROW(ini::SetValue("", "S", "k", "a\rb"), std::invalid_argument);
  // The first `=` splits a line, so `a=b=v` would read back as key `a` with value `b=v`.
  EXPECT_THROW(ini::SetValue("", "S", "a=b", "v"), std::invalid_argument);
  EXPECT_THROW(ini::SetValue("", "S", ";k", "v"), std::invalid_argument);
  EXPECT_THROW(ini::SetValue("", "S", "[k", "v"), std::invalid_argument);
  // Text after `]` is ignored, so `[S]]` would read back as section `S`.
  EXPECT_THROW(ini::SetValue("", "S]", "k", "v"), std::invalid_argument);
  EXPECT_THROW(ini::SetValue("", "", "k", "v"), std::invalid_argument);
  // Two spaces trim to an empty name, and a read never finds an empty key.
  EXPECT_THROW(ini::SetValue("", "S", "  ", "v"), std::invalid_argument);
}

TEST(IniWrite, WhatIsWrittenReadsBack) {
  std::string text;
  const char* values[] = {"", "plain", "游戏盒子", "a=b", "x ;y", "about:blank"};
  int i = 0;
  // Each call works on the result of the one before, so `k0` to `k5` gather in one section and the
  // second loop also shows that later writes leave earlier values alone. The round trip needs
  // values without outer spaces or a matching outer pair of quotes, since reading removes those.
  for (const char* v : values) text = ini::SetValue(text, "S", "k" + std::to_string(i++), v);
  i = 0;
  for (const char* v : values) EXPECT_EQ(ini::FindValue(text, "S", "k" + std::to_string(i++)), v);
}

TEST(IniNames, SectionsAndKeysInFileOrderFirstSpellingOnly) {
  // `[b]` and `[A]` repeat earlier sections in another case and are not listed. Their keys don't
  // count either: `w` is missing from the keys of `b`, as are the repeat `y` and the commented
  // `z`.
  const std::string text = "[B]\nx=1\nY=2\ny=3\n;z=4\n[a]\n[b]\nw=1\n[A]\n";
  EXPECT_EQ(ini::SectionNames(text), (std::vector<std::string>{"B", "a"}));
  EXPECT_EQ(ini::KeyNames(text, "b"), (std::vector<std::string>{"x", "Y"}));
  EXPECT_TRUE(ini::KeyNames(text, "A").empty());
  // An empty list can mean a section without keys or no such section.
  EXPECT_TRUE(ini::KeyNames(text, "none").empty());
}

TEST(IniFileOnDisk, ReadsCutsToTheAnsiMeasure) {
  TempDir dir;
  const auto path = dir / "t.ini";
  // A read gives at most 2047 units, where an ASCII letter counts 1 and each of these Chinese
  // characters 2, although it takes 3 bytes in UTF-8.
  const std::string ascii(3000, 'a');
  std::string wide = "a";
  // Measures 1 + 2200. The single letter in front lets the cut land exactly on 2047, while `wide2`
  // without it has to stop one short.
  for (int i = 0; i < 1100; ++i) wide += "游";
  std::string wide2;
  for (int i = 0; i < 1024; ++i) wide2 += "戏";
  WriteFile(path, "[S]\nascii=" + ascii + "\nwide=" + wide + "\nwide2=" + wide2 + "\nexact=" +
                      std::string(2047, 'b') + "\n");
  TIniFile ini(path.string());
  EXPECT_EQ(ini.ReadString("S", "ascii", ""), std::string(2047, 'a'));
  std::string wideCut = "a";
  for (int i = 0; i < 1023; ++i) wideCut += "游";  // 1 + 2046 = 2047
  EXPECT_EQ(ini.ReadString("S", "wide", ""), wideCut);
  std::string wide2Cut;
  for (int i = 0; i < 1023; ++i) wide2Cut += "戏";  // 2046: the next would make 2048
  EXPECT_EQ(ini.ReadString("S", "wide2", ""), wide2Cut);
  EXPECT_EQ(ini.ReadString("S", "exact", ""), std::string(2047, 'b'));
  // The default is cut the same way.
  EXPECT_EQ(ini.ReadString("S", "none", ascii), std::string(2047, 'a'));
}

TEST(IniFileOnDisk, QuotesAreRemovedBeforeTheCut) {
  TempDir dir;
  const auto path = dir / "t.ini";
  // The raw value is 2049 characters long. Cutting it first would drop the closing quote and leave
  // an unmatched opening one, which the reader keeps as part of the value.
  WriteFile(path, "[S]\nk=\"" + std::string(2047, 'q') + "\"\n");
  EXPECT_EQ(TIniFile(path.string()).ReadString("S", "k", ""), std::string(2047, 'q'));
}

TEST(IniFileOnDisk, MissingOrUnreadableFileReadsDefaultsAndIsNotCreated) {
  TempDir dir;
  const auto path = dir / "missing.ini";
  TIniFile ini(path.string());
  EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
  EXPECT_FALSE(ini.SectionExists("S"));
  EXPECT_FALSE(ini.ValueExists("S", "k"));
  EXPECT_FALSE(std::filesystem::exists(path));
  // A folder where the file should be reads as empty too.
  std::filesystem::create_directory(dir / "folder.ini");
  EXPECT_EQ(TIniFile((dir / "folder.ini").string()).ReadString("S", "k", "def"), "def");
}

TEST(IniFileOnDisk, ReadingNeverChangesTheFile) {
  TempDir dir;
  const auto path = dir / "t.ini";
  // Holds what a rewrite could easily change: a byte-order mark, a comment, mixed line ends,
  // spaces, quotes and a last line without a line end.
  const std::string bytes = "\xEF\xBB\xBF; c\r\n[s]\r\n k = \"v\" \r\n\r\n[S]\nk=2";
  WriteFile(path, bytes);
  // Comparing bytes can't reveal a rewrite with the same content; the time can.
  auto before = std::filesystem::last_write_time(path);
  TIniFile ini(path.string());
  EXPECT_EQ(ini.ReadString("S", "K", ""), "v");
  EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
  EXPECT_TRUE(ini.ValueExists("s", "k"));
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"s"}));
  // `S` finds the first header, `[s]`. The second section has a key of the same name, which is why
  // `ReadString` above must give `v` and not 2.
  EXPECT_EQ(ini.ReadSection("S"), (std::vector<std::string>{"k"}));
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(path), before);
}

TEST(IniFileOnDisk, EachWriteGoesToTheFileAtOnce) {
  TempDir dir;
  const auto path = dir / "new.ini";
  TIniFile ini(path.string());
  // The first write creates the file. The checks read the disk while `ini` is still alive, so
  // nothing may wait for its destructor.
  ini.WriteString("System", "SoftName", "游戏盒子");
  EXPECT_EQ(ReadFile(path), "[System]\nSoftName=游戏盒子\n");
  ini.WriteString("System", "UpdatePath", "");
  EXPECT_EQ(ReadFile(path), "[System]\nSoftName=游戏盒子\nUpdatePath=\n");
  // Another writer in between is not lost: every write reads afresh.
  WriteFile(path, "[System]\nSoftName=x\nOther=1\n");
  ini.WriteString("system", "softname", "a much longer value than before");
  EXPECT_EQ(ReadFile(path), "[System]\nSoftName=a much longer value than before\nOther=1\n");
  ini.WriteString("System", "SoftName", "y");  // shorter: the file shrinks
  EXPECT_EQ(ReadFile(path), "[System]\nSoftName=y\nOther=1\n");
}

TEST(IniFileOnDisk, WriteWithoutTheFolderRaisesWithThePathAndCreatesNothing) {
  TempDir dir;
  const std::string path = (dir / "NoSuchFolder" / "Config.dat").string();
  TIniFile ini(path);
  try {
    ini.WriteString("System", "SoftName", "x");
    // `FAIL` leaves the test here. A try block is used since `EXPECT_THROW` alone doesn't look at
    // the message.
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "NoSuchFolder"));
}

TEST(IniFileOnDisk, WriteOverAFolderRaises) {
  TempDir dir;
  std::filesystem::create_directory(dir / "Config.dat");
  TIniFile ini((dir / "Config.dat").string());
  // A folder in the file's place is silent on reading, which gives the default, but a write must
  // raise: the value would otherwise be lost unnoticed.
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileException);
}

TEST(IniFileOnDisk, WriteToAReadOnlyFileRaisesAndLeavesIt) {
  TempDir dir;
  const auto path = dir / "ro.ini";
  WriteFile(path, "[S]\nk=1\n");
  // The other user has to get into the folder; otherwise the write would fail for that reason and
  // the file's mode would go untested.
  chmod(dir.str().c_str(), 0755);
  chmod(path.c_str(), 0444);
  // Root writes through the mode: the write is an ordinary user's.
  {
    ScopedOrdinaryUser user;
    EXPECT_THROW(TIniFile(path.string()).WriteString("S", "k", "2"), EIniFileException);
  }
  EXPECT_EQ(ReadFile(path), "[S]\nk=1\n");
}
