// What the user hands Orvix: web addresses open, SWF movies on disk play,
// everything else is refused with a message that names it; a file is judged
// by what it is on disk, never by its name.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

#include "app/OpenTarget.h"
#include "bundle/BundleReader.h"
#include "tests/support/TempDir.h"
#include "tests/unit/bundle_zips.h"

namespace fs = std::filesystem;
using Kind = OpenTarget::Kind;

namespace {

// The length 8 is passed because the literal holds NUL bytes, where a plain C string would end
// after \x15. With the 13 zero bytes the result is 21 bytes long, and 0x15 is 21, so the length
// field of the SWF header agrees with the real size.
std::string Fws() { return std::string("FWS\x08\x15\x00\x00\x00", 8) + std::string(13, '\0'); }

// A sparse file of `size` bytes starting as a SWF does.
void Sparse(const fs::path& p, std::uint64_t size) {
  // The signature goes in first: resize_file needs an existing file, keeps the bytes already there
  // and makes the added part read as zeros.
  WriteFile(p, Fws());
  fs::resize_file(p, size);
}

}  // namespace

TEST(OpenTarget, AddressesOfTheWebOpenOthersAreRefusedByName) {
  struct Case {
    const char* given;
    Kind kind;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/page?a=1#b", Kind::Address},
      {"HTTPS://example.com/", Kind::Address},
      {"http://", Kind::Refused},
      {"http:///x", Kind::Refused},
      {"http:/x", Kind::Refused},
      {"http://a b/", Kind::Refused},
      {"javascript:alert(1)", Kind::Refused},
      {"JavaScript://%0aalert(1)", Kind::Refused},
      {"orvix://flash/x.swf", Kind::Refused},
      {"orvix://data/gamelocal.xml", Kind::Refused},
      {"data:text/html,<b>x</b>", Kind::Refused},
      {"ftp://example.com/a.swf", Kind::Refused},
      {"about:blank", Kind::Refused},
      {"file://otherhost/tmp/a.swf", Kind::Refused},
      {"file:relative.swf", Kind::Refused},
      {"", Kind::Refused},
  };
  for (const Case& c : cases) {
    OpenTarget t = JudgeOpenTarget(c.given, "/");
    EXPECT_EQ(t.kind, c.kind) << c.given;
    if (t.kind == Kind::Address) {
      EXPECT_EQ(t.address, c.given);
    } else if (*c.given) {
      EXPECT_NE(t.refusal.find(c.given), std::string::npos) << t.refusal;
    }
  }
}

TEST(OpenTarget, AWebAddressNamesAHost) {
  for (const char* given :
       {"http://?x", "http://#top", "http://:80/", "https://u@/", "http://h:port/", "http://h:99999/"}) {
    OpenTarget t = JudgeOpenTarget(given, "/");
    EXPECT_EQ(t.kind, Kind::Refused) << given;
    EXPECT_NE(t.refusal.find(given), std::string::npos) << t.refusal;
  }
  for (const char* given : {"http://u:p@h/", "http://[::1]:8/a%zz", "http://h?x"})
    EXPECT_EQ(JudgeOpenTarget(given, "/").kind, Kind::Address) << given;
}

// A file address as GUri reads it: the host may be written encoded, no user or
// port, and spaces kept.
TEST(OpenTarget, AFileAddressIsOneOfThisMachine) {
  TempDir dir;
  WriteFile(dir / "a b.swf", Fws());
  const std::string path = dir.str() + "/a%20b.swf";
  for (const std::string& given :
       std::vector<std::string>{"file://" + path, "FILE://LOCALHOST" + path, "file://%6Cocalhost" + path,
                                "file://" + dir.str() + "/a b.swf", "file://" + path + "?x#y"})
    EXPECT_EQ(JudgeOpenTarget(given, "/").kind, Kind::Movie) << given;
  for (const std::string& given :
       std::vector<std::string>{"file://u@localhost" + path, "file://localhost:1" + path, "file://localhost",
                                "file://", "file:" + path, "file://" + dir.str() + "/a%zz.swf"})
    EXPECT_EQ(JudgeOpenTarget(given, "/").kind, Kind::Refused) << given;
}

TEST(OpenTarget, FilesAreJudgedByWhatTheyAreOnDisk) {
  TempDir dir;
  WriteFile(dir / "fws.swf", Fws());
  WriteFile(dir / "cws.bin", "CWS\x0a rest");
  WriteFile(dir / "zws", "ZWS\x0d rest");
  WriteFile(dir / "text.swf", "<html>not a movie</html>");
  WriteFile(dir / "short.swf", "FW");
  WriteFile(dir / "empty.swf", "");
  WriteFile(dir / "lower.swf", "fws\x08");
  fs::create_directory(dir / "folder.swf");
  ASSERT_EQ(mkfifo((dir / "fifo.swf").c_str(), 0600), 0);
  // The two sizes sit on either side of the limit: kMaxMovieFileSize - 1 still plays and
  // kMaxMovieFileSize itself is refused, so the limit is exclusive.
  Sparse(dir / "largest.swf", kMaxMovieFileSize - 1);
  Sparse(dir / "huge.swf", kMaxMovieFileSize);
  fs::create_symlink(dir / "fws.swf", dir / "link.swf");

  struct Case {
    std::string given;
    Kind kind;
    const char* says;  // a part of the message
  };
  const Case cases[] = {
      {"fws.swf", Kind::Movie, ""},
      {"cws.bin", Kind::Movie, ""},
      {"zws", Kind::Movie, ""},
      {"link.swf", Kind::Movie, ""},
      {"largest.swf", Kind::Movie, ""},
      {(dir / "fws.swf").string(), Kind::Movie, ""},
      {"file://" + (dir / "fws.swf").string(), Kind::Movie, ""},
      {"file://localhost" + (dir / "fws.swf").string(), Kind::Movie, ""},
      {"missing.swf", Kind::Refused, "找不到文件"},
      {"fws.swf/inner.swf", Kind::Refused, "找不到文件"},
      {"folder.swf", Kind::Refused, "文件夹"},
      {"fifo.swf", Kind::Refused, "不是普通文件"},
      {"text.swf", Kind::Refused, "不是 Flash 游戏文件"},
      {"short.swf", Kind::Refused, "不是 Flash 游戏文件"},
      {"empty.swf", Kind::Refused, "不是 Flash 游戏文件"},
      {"lower.swf", Kind::Refused, "不是 Flash 游戏文件"},
      {"huge.swf", Kind::Refused, "太大"},
      {"file://" + (dir / "text.swf").string(), Kind::Refused, "不是 Flash 游戏文件"},
      // A file the system will not read: as root, permissions stop nothing.
      {"/proc/self/mem", Kind::Refused, "无法读取"},
  };
  for (const Case& c : cases) {
    // A FIFO without a writer must not hold the judgement up.
    auto judged = std::async(std::launch::async, [&] { return JudgeOpenTarget(c.given, dir.str()); });
    // The task was launched with std::launch::async, so it has its own thread and this wait ends
    // as ready or timed out. A deferred task would not start under wait_for.
    ASSERT_EQ(judged.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.given;
    OpenTarget t = judged.get();
    EXPECT_EQ(t.kind, c.kind) << c.given << ": " << t.refusal;
    if (c.kind == Kind::Movie) {
      EXPECT_TRUE(t.facts.ok());
      // Names such as "fws.swf" are relative to the folder passed in, yet the path must come out
      // absolute, so that opening it later does not depend on the working directory.
      EXPECT_EQ(t.path.front(), '/') << t.path;
    } else {
      EXPECT_NE(t.refusal.find(c.says), std::string::npos) << c.given << ": " << t.refusal;
      EXPECT_NE(t.refusal.find(c.given), std::string::npos) << t.refusal;
    }
  }
  // A file URI is decoded once; a path is taken as written.
  WriteFile(dir / "a b%41.swf", Fws());
  // %20 gives a space and %25 a percent sign, so one pass yields "a b%41.swf", the file just
  // written. A second pass would turn %41 into A and look for "a bA.swf", which does not exist.
  EXPECT_EQ(JudgeOpenTarget("file://" + dir.str() + "/a%20b%2541.swf", "/").kind, Kind::Movie);
  EXPECT_EQ(JudgeOpenTarget("a b%41.swf", dir.str()).path, dir.str() + "/a b%41.swf");
  if (geteuid() != 0) {
    WriteFile(dir / "locked.swf", Fws());
    fs::permissions(dir / "locked.swf", fs::perms::none);
    EXPECT_NE(JudgeOpenTarget("locked.swf", dir.str()).refusal.find("无法读取"), std::string::npos);
  }
}

// A Ruffle bundle opens like a movie, however it is given: zipped under any
// name, as its folder or its TOML; what is broken or hostile is refused
// naming the file and the reason, and a folder that is no bundle is still a
// folder.
TEST(OpenTarget, BundlesAreOpenedWholeAndRefusedWithTheirReason) {
  TempDir dir;
  const std::string info = "[bundle]\nname = \"Game\"\nurl = \"file:///game.swf\"\n";
  fs::create_directories(dir / "folder/content");
  WriteFile(dir / "folder/ruffle-bundle.toml", info);
  WriteFile(dir / "folder/content/game.swf", Fws());
  fs::create_directories(dir / "evil/content");
  WriteFile(dir / "evil/ruffle-bundle.toml", "[bundle]\nname = \"Game\"\nurl = \"javascript:alert(1)\"\n");
  fs::create_directories(dir / "plain");
  auto zip = [&](const std::string& name, const std::string& entry) {
    ZipMaker z((dir / name).string());
    z.File("ruffle-bundle.toml", info).File("content/game.swf", Fws());
    if (!entry.empty()) z.File(entry, "x");
  };
  zip("game.ruf", "");
  zip("renamed.zip", "");
  zip("leads-out.ruf", "../outside");
  {
    ZipMaker z((dir / "no-toml.dat").string());
    z.File("content/game.swf", Fws());
  }
  WriteFile(dir / "broken.RUF", "not a zip");
  ASSERT_EQ(mkfifo((dir / "fifo.ruf").c_str(), 0600), 0);
  struct Case {
    std::string given;
    Kind kind;
    const char* says;  // a part of the message
  };
  const Case cases[] = {
      {"game.ruf", Kind::Bundle, ""},
      {"renamed.zip", Kind::Bundle, ""},
      {"file://" + (dir / "game.ruf").string(), Kind::Bundle, ""},
      {"folder", Kind::Bundle, ""},
      {"folder/ruffle-bundle.toml", Kind::Bundle, ""},
      {"broken.RUF", Kind::Refused, "无法打开游戏包“broken.RUF”：is not a zip archive"},
      {"no-toml.dat", Kind::Refused, "“ruffle-bundle.toml” is missing"},
      {"leads-out.ruf", Kind::Refused, "“../outside” leads out of its folder"},
      {"evil", Kind::Refused, "the scheme javascript:, which Orvix does not open"},
      {"plain", Kind::Refused, "是一个文件夹"},
      {"fifo.ruf", Kind::Refused, "不是普通文件"},
  };
  for (const Case& c : cases) {
    auto judged = std::async(std::launch::async, [&] { return JudgeOpenTarget(c.given, dir.str()); });
    ASSERT_EQ(judged.wait_for(std::chrono::seconds(10)), std::future_status::ready) << c.given;
    OpenTarget t = judged.get();
    EXPECT_EQ(t.kind, c.kind) << c.given << ": " << t.refusal;
    if (c.kind == Kind::Bundle) {
      ASSERT_TRUE(t.bundle) << c.given;
      EXPECT_EQ(t.bundle->Info().name, "Game");
      EXPECT_EQ(t.path.front(), '/') << t.path;
    } else {
      EXPECT_NE(t.refusal.find(c.says), std::string::npos) << c.given << ": " << t.refusal;
      EXPECT_FALSE(t.bundle);
    }
  }
  // Judging writes nothing.
  EXPECT_EQ(EntryNames(dir.path()), (std::vector<std::string>{"broken.RUF", "evil", "fifo.ruf", "folder", "game.ruf",
                                                              "leads-out.ruf", "no-toml.dat", "plain",
                                                              "renamed.zip"}));
}

TEST(OpenTarget, AnOpenedFileIsOpenedAgainOnlyWhileItIsTheSameMovie) {
  TempDir dir;
  const fs::path movie = dir / "game.swf";
  WriteFile(movie, Fws());
  OpenTarget t = JudgeOpenTarget(movie.string(), "/");
  ASSERT_EQ(t.kind, Kind::Movie);
  // On success the caller owns the descriptor and has to close it; -1 means the file was not
  // opened.
  int fd = OpenSameMovieFile(t.path, t.facts);
  EXPECT_GE(fd, 0);
  if (fd >= 0) close(fd);
  // Another file under the same name is not the one the user opened.
  fs::rename(movie, dir / "moved.swf");
  // The new file has the same name and the same bytes, so neither can tell the two apart. The
  // first one lives on as moved.swf, which keeps its inode number from being reused for the new
  // file.
  WriteFile(movie, Fws());
  EXPECT_EQ(OpenSameMovieFile(t.path, t.facts), -1);
  fs::remove(movie);
  EXPECT_EQ(OpenSameMovieFile(t.path, t.facts), -1);
}

// Just the last extension goes, so game.tar.swf becomes game.tar. A dot that opens the file name
// starts no extension, and a dot in a folder name such as /a.b does not count.
TEST(OpenTarget, AMovieIsTitledAfterItsFileName) {
  EXPECT_EQ(MovieFileTitle("/a/b/星际 游戏.swf"), "星际 游戏");
  EXPECT_EQ(MovieFileTitle("/a/game.tar.swf"), "game.tar");
  EXPECT_EQ(MovieFileTitle("/a/.hidden"), ".hidden");
  EXPECT_EQ(MovieFileTitle("/a.b/noext"), "noext");
  EXPECT_EQ(OpenedMovieAddress("0123456789abcdef0123456789abcdef"),
            "orvix://player/swf.htm?local=0123456789abcdef0123456789abcdef");
}

// Bytes that are not UTF-8 are shown in their display form (U+FFFD) and sent
// percent-encoded; the file itself is found by its real name.
TEST(OpenTarget, WhatIsNoTextIsShownInItsDisplayFormAndUsedAsGiven) {
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  TempDir dir;
  WriteFile(dir / "bad\xFF\xFE.swf", Fws());
  OpenTarget movie = JudgeOpenTarget("bad\xFF\xFE.swf", dir.str());
  ASSERT_EQ(movie.kind, Kind::Movie) << movie.refusal;
  EXPECT_EQ(movie.path, dir.str() + "/bad\xFF\xFE.swf");
  EXPECT_EQ(MovieFileTitle(movie.path), "bad" + bad + bad);
  EXPECT_EQ(MovieFileTitle("/a/\xFF/游戏\xC0\xAF.swf"), "游戏" + bad + bad);

  struct Case {
    std::string given, address;
  };
  const Case addresses[] = {
      {"http://127.0.0.1/p\xFF.html", "http://127.0.0.1/p%FF.html"},
      {"https://h.test/?q=\xFE\xFF", "https://h.test/?q=%FE%FF"},
      {"http://h.test/\xC0\xAF", "http://h.test/%C0%AF"},              // overlong '/'
      {"http://h.test/\xED\xA0\x80", "http://h.test/%ED%A0%80"},       // a lone surrogate
      {"http://h.test/\xE6\xB8", "http://h.test/%E6%B8"},              // cut inside a character
      {"http://例子.测试/游戏?x=%FF", "http://例子.测试/游戏?x=%FF"},  // text stays as it is
  };
  for (const Case& c : addresses) {
    OpenTarget t = JudgeOpenTarget(c.given, "/");
    ASSERT_EQ(t.kind, Kind::Address) << c.address;
    EXPECT_EQ(t.address, c.address);
  }

  const Case refusals[] = {
      {"missing\xFF.swf", "“missing" + bad + ".swf”"},
      {"javascript:\xFF", "“javascript:" + bad + "”"},
      {"http://a b/\xFF", "“http://a b/" + bad + "”"},
      {"file:///nowhere/\xFF.swf", "“file:///nowhere/" + bad + ".swf”"},
  };
  for (const Case& c : refusals) {
    OpenTarget t = JudgeOpenTarget(c.given, dir.str());
    ASSERT_EQ(t.kind, Kind::Refused) << c.address;
    EXPECT_NE(t.refusal.find(c.address), std::string::npos) << t.refusal;
    EXPECT_TRUE(g_utf8_validate(t.refusal.data(), static_cast<gssize>(t.refusal.size()), nullptr)) << t.refusal;
  }
}

// One start opens a bounded number of tabs, and whatever it refuses is told
// in one message: a hundred missing files are one box, not a hundred.
TEST(OpenTarget, OneStartOpensAtMostTwentyTabsAndTellsItsRefusalsInOneMessage) {
  auto address = [](int i) {
    OpenTarget t;
    t.kind = Kind::Address;
    t.address = "http://h.test/" + std::to_string(i);
    return t;
  };
  auto refused = [](int i) {
    OpenTarget t;
    t.refusal = "no " + std::to_string(i);
    return t;
  };
  struct Case {
    const char* what;
    int accepted, refusedCount;
    std::size_t opened;
    std::string message;
  };
  const std::string limit = "一次最多打开 20 个标签页，另有 ";
  const Case cases[] = {
      {"nothing", 0, 0, 0, ""},
      {"all open", 20, 0, 20, ""},
      {"one refused", 3, 1, 3, "no 0"},
      {"three refused", 0, 3, 0, "no 0\nno 1\nno 2"},
      {"one too many", 21, 0, 20, limit + "1 个没有打开。"},
      {"a hundred", 100, 2, 20, "no 0\nno 1\n" + limit + "80 个没有打开。"},
      {"many refused", 25, 13, 20,
       "no 0\nno 1\nno 2\nno 3\nno 4\nno 5\nno 6\nno 7\nno 8\nno 9\n……以及另外 3 项。\n" + limit + "5 个没有打开。"},
  };
  for (const Case& c : cases) {
    std::vector<OpenTarget> judged;
    // Refusals among the accepted ones, as arguments come.
    for (int i = 0, r = 0; i < c.accepted || r < c.refusedCount; ++i) {
      if (i < c.accepted) judged.push_back(address(i));
      if (r < c.refusedCount && (i % 2 == 0 || i >= c.accepted)) judged.push_back(refused(r++));
    }
    StartOutcome out = SettleStart(judged);
    ASSERT_EQ(out.open.size(), c.opened) << c.what;
    for (std::size_t i = 0; i < out.open.size(); ++i)
      EXPECT_EQ(out.open[i].address, "http://h.test/" + std::to_string(i)) << c.what;  // the first ones, in order
    EXPECT_EQ(out.message, c.message) << c.what;
    const std::size_t unopened = c.accepted > 20 ? 1 : 0;
    ASSERT_EQ(out.refusals.size(), static_cast<std::size_t>(c.refusedCount) + unopened) << c.what;
    for (int r = 0; r < c.refusedCount; ++r) EXPECT_EQ(out.refusals[r], "no " + std::to_string(r)) << c.what;
    if (unopened) EXPECT_EQ(out.refusals.back().rfind(limit, 0), 0u) << out.refusals.back();
  }
}
