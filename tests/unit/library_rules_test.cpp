/*
 * Pins down, mostly through tables of literal inputs and results, the rules by which a downloaded
 * movie is named, stored, addressed for local play and reported to the user, and which page
 * address goes out as its referer. Times and speeds are passed in as arguments, so no result hangs
 * on the clock. The StoreDownload tests alone touch the disk, each in a temporary folder of its
 * own. The tests share no state, but within the transfer rate test one object is fed in time
 * order, so its steps cannot be moved about.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "library/DownloadFailure.h"
#include "library/LibraryRules.h"
#include "platform/SchemePaths.h"
#include "tests/support/TempDir.h"

namespace {

// std::tm counts years from 1900 and months from 0, so January 2024 is held as tm_year 124 and
// tm_mon 0. Weekday, day of the year and the daylight saving flag stay zero, so the result suits
// only code that reads the six fields set here.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

}  // namespace

TEST(DownloadName, StampIsFourteenDigitsInOrder) {
  EXPECT_EQ(DownloadStamp(At(2024, 1, 31, 23, 59, 59)), "20240131235959");
  // Each part has one digit here and must be padded, or stamps would differ in length and no
  // longer sort by time.
  EXPECT_EQ(DownloadStamp(At(2009, 2, 3, 4, 5, 6)), "20090203040506");
  EXPECT_EQ(DownloadStamp(At(2024, 12, 1, 0, 0, 0)), "20241201000000");
  EXPECT_EQ(DownloadFileName("http://games.example/f/tank.swf", At(2024, 1, 31, 23, 59, 59)),
            "20240131235959.swf");
}

// The query and fragment are cut off first, then the last dot after the last slash is looked for.
// The letters and digits following it count up to the first other character, so
// ".swf;jsessionid=1" gives ".swf". A run of one to eight is accepted: "12345678" passes, while
// "123456789" and the empty run in ".-swf" give no extension at all, not a shortened one.
TEST(DownloadName, ExtensionIsTheShortRunAfterTheLastDotOfThePath) {
  struct Case {
    std::string url;
    const char* extension;
  } cases[] = {
      {"http://g.example/a/tank.swf", ".swf"},
      {"http://g.example/a/tank.SWF", ".SWF"},
      // Neither the query nor the fragment is part of the path.
      {"http://g.example/a/tank.swf?v=2", ".swf"},
      {"http://g.example/a/tank.swf#top", ".swf"},
      {"http://g.example/a/tank.swf?level=" + std::string(250, 'x'), ".swf"},
      {"http://g.example/a/tank?file=x.swf", ""},
      {"http://g.example/a/tank.swf?u=http://x.y/z", ".swf"},
      {"http://127.0.0.1:8080/m/tank.swf?v=2", ".swf"},
      // Only letters and digits, and only a few of them.
      {"http://g.example/a/tank.swf;jsessionid=1", ".swf"},
      {"http://g.example/a/tank.swf%3Fv%3D2", ".swf"},
      {"http://g.example/a/tank.12345678", ".12345678"},
      {"http://g.example/a/tank.123456789", ""},
      {"http://g.example/a/tank.-swf", ""},
      {"http://g.example/a/tank.", ""},
      {"http://g.example/a.b/tank", ""},               // the dot is in a folder's name
      {"http://g.example/a.b/", ""},
      {"http://127.0.0.1:8080", ""},                   // no path at all
      {"http://g.example", ""},
      {"http://g/tank", ""},
      {"tank.swf", ".swf"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadExtension(c.url), c.extension) << c.url;
}

TEST(DownloadName, TakenNamesAreNumberedBeforeTheExtension) {
  // Number 0 stands for the plain name; a suffix appears from 1 on.
  EXPECT_EQ(NumberedFileName("20240131235959", ".swf", 0), "20240131235959.swf");
  EXPECT_EQ(NumberedFileName("20240131235959", ".swf", 1), "20240131235959-1.swf");
  // The extension is appended as given, without being checked or cut again.
  EXPECT_EQ(NumberedFileName("20240131235959", ".swf?v=2", 12), "20240131235959-12.swf?v=2");
  EXPECT_EQ(NumberedFileName("20240131235959", "", 2), "20240131235959-2");
}

TEST(LocalPlay, OnlyBareFileNamesAreUsedAsPaths) {
  for (const char* good : {"20240131235959.swf", "a b.swf", "x.swf?v=2", "无标题", "a..b", "a\\b"})
    EXPECT_TRUE(IsBareFileName(good)) << good;
  // A leading dot is enough to be refused, which covers "." and ".." as well as hidden temporary
  // names. Dots further in, as in "a..b" above, cannot climb out of a folder and are allowed.
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd", ".html", ".orvix-download-1"})
    EXPECT_FALSE(IsBareFileName(bad)) << bad;
  // The length is given because a plain literal would be measured up to the NUL and tested as "a",
  // which is a good name.
  EXPECT_FALSE(IsBareFileName(std::string_view("a\0b", 3)));
}

TEST(LocalPlay, PlayerAddressEncodesTheWholeName) {
  EXPECT_EQ(LocalPlayerAddress("20240131235959.swf"), "orvix://player/swf.htm?20240131235959.swf");
  EXPECT_EQ(LocalPlayerAddress("20240131235959.swf?v=2"),
            "orvix://player/swf.htm?20240131235959.swf%3Fv%3D2");
  // The encoder does not judge the name: one that IsBareFileName refuses is still encoded whole. A
  // bare "#" would start a fragment and cut the name short, and a bare "%" would read as the start
  // of an escape.
  EXPECT_EQ(LocalPlayerAddress("../a b#%"), "orvix://player/swf.htm?..%2Fa%20b%23%25");
  // Encoding works on the UTF-8 bytes, so this one character becomes three escapes.
  EXPECT_EQ(LocalPlayerAddress("游"), "orvix://player/swf.htm?%E6%B8%B8");
  EXPECT_EQ(PercentEncode("AZaz09-._~+&="), "AZaz09-._~%2B%26%3D");
}

TEST(StoreDownload, TakenNamesAreKeptAndTheNextNumberIsUsed) {
  TempDir dir;
  WriteFile(dir / "20240131235959.swf", "first");
  WriteFile(dir / "20240131235959-1.swf", "second");
  WriteFile(dir / "part", "third");
  // The plain name and number 1 are taken, so the search ends at 2. The folder is passed without a
  // closing slash here and with one further down; both must work.
  EXPECT_EQ(StoreWithoutReplacing((dir / "part").string(), dir.str(), "20240131235959", ".swf"),
            "20240131235959-2.swf");
  EXPECT_EQ(ReadFile(dir / "20240131235959.swf"), "first");
  EXPECT_EQ(ReadFile(dir / "20240131235959-1.swf"), "second");
  EXPECT_EQ(ReadFile(dir / "20240131235959-2.swf"), "third");
  EXPECT_FALSE(std::filesystem::exists(dir / "part"));

  // A free name is taken as it is.
  WriteFile(dir / "part", "fourth");
  EXPECT_EQ(StoreWithoutReplacing((dir / "part").string(), (dir / "").string(), "20240201000000", ""),
            "20240201000000");
  EXPECT_EQ(ReadFile(dir / "20240201000000"), "fourth");
}

TEST(StoreDownload, FailureLeavesTheSourceInPlace) {
  TempDir dir;
  WriteFile(dir / "part", "movie");
  // No such folder; then a name the file system refuses.
  EXPECT_THROW(
      StoreWithoutReplacing((dir / "part").string(), (dir / "Flash").string(), "20240131235959", ".swf"),
      std::system_error);
  // The name comes to 315 bytes, beyond the usual limit of 255. Such an error has to end the
  // search: if it were treated like a taken name, each following number would fail the same way.
  EXPECT_THROW(StoreWithoutReplacing((dir / "part").string(), dir.str(), "20240131235959",
                                     "." + std::string(300, 'x')),
               std::system_error);
  EXPECT_EQ(ReadFile(dir / "part"), "movie");
}

TEST(DownloadProgress, BytesAndPercentWhenTheSizeIsKnown) {
  // A total of 0 means the size is unknown, so neither a total nor a percentage is shown.
  EXPECT_EQ(TransferProgressText(0, 0), "已接收 0 字节");
  EXPECT_EQ(TransferProgressText(1023, 0), "已接收 1023 字节");
  EXPECT_EQ(TransferProgressText(1536, 0), "已接收 1.5 KiB");
  EXPECT_EQ(TransferProgressText(512, 2048), "已接收 512 字节 / 2.0 KiB（25%）");
  EXPECT_EQ(TransferProgressText(3 * 1024 * 1024, 4 * 1024 * 1024), "已接收 3.0 MiB / 4.0 MiB（75%）");
  // The percentage is rounded down while sizes go to the nearest tenth: 2047 of 2048 is 99.95%,
  // shown as 99%, so 100% never appears before the last byte.
  EXPECT_EQ(TransferProgressText(2047, 2048), "已接收 2.0 KiB / 2.0 KiB（99%）");
  // 5000 of 2048 would be 244%; the percentage stops at 100 but the received size is shown as it
  // is.
  EXPECT_EQ(TransferProgressText(5000, 2048), "已接收 4.9 KiB / 2.0 KiB（100%）");
}

// The unit is chosen after rounding, not before. MiB - 52 bytes is 1023.949 KiB and shows as
// 1023.9, while MiB - 51 is 1023.9502 and would round to 1024.0, so it moves up to 1.0 MiB.
TEST(DownloadProgress, SizesInTheUnitsTheyAreDividedInto) {
  constexpr std::uint64_t KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB;
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 字节"},
      {1023, "1023 字节"},
      {1024, "1.0 KiB"},
      {1075, "1.0 KiB"},
      {1076, "1.1 KiB"},  // 1.05078...
      {MiB - 52, "1023.9 KiB"},
      // 1023.95 KiB and more would show as 1024.0 KiB.
      {MiB - 51, "1.0 MiB"},
      {MiB, "1.0 MiB"},
      // The sizes of a long download, in the units divided by.
      {61446553, "58.6 MiB"},
      {150052454, "143.1 MiB"},
      {GiB - 1, "1.0 GiB"},
      {2 * GiB, "2.0 GiB"},
      {5000 * GiB, "5000.0 GiB"},  // the largest unit goes on
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(DownloadProgress, SpeedAndTimeLeftOnceKnown) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  // An absent speed and a speed of zero differ: without one the second line is left out, with zero
  // it is shown but gives no time left. 0.4 bytes a second rounds to zero and is treated alike. In
  // the 3725 second row the odd 5 seconds are dropped once hours are shown.
  const struct {
    std::uint64_t received, total;
    std::optional<double> speed;
    const char* text;
  } cases[] = {
      {MiB, 4 * MiB, std::nullopt, "已接收 1.0 MiB / 4.0 MiB（25%）"},
      {MiB, 4 * MiB, 1.5 * MiB, "已接收 1.0 MiB / 4.0 MiB（25%）\n1.5 MiB/秒，还剩 2 秒"},
      // Rounded up: never "0 秒" while some is left.
      {4 * MiB - 1, 4 * MiB, 100.0 * MiB, "已接收 4.0 MiB / 4.0 MiB（99%）\n100.0 MiB/秒，还剩 1 秒"},
      {0, 600 * 1024, 1024.0, "已接收 0 字节 / 600.0 KiB（0%）\n1.0 KiB/秒，还剩 10 分 0 秒"},
      {0, 3725 * 1000, 1000.0, "已接收 0 字节 / 3.6 MiB（0%）\n1000 字节/秒，还剩 1 小时 2 分"},
      // No size: only the speed.
      {5 * MiB, 0, 512.0 * 1024, "已接收 5.0 MiB\n512.0 KiB/秒"},
      // A line that has stopped: no time to tell.
      {MiB, 4 * MiB, 0.0, "已接收 1.0 MiB / 4.0 MiB（25%）\n0 字节/秒"},
      {MiB, 4 * MiB, 0.4, "已接收 1.0 MiB / 4.0 MiB（25%）\n0 字节/秒"},
      // All there (a compressed answer may come to more).
      {5 * MiB, 4 * MiB, 2.0 * MiB, "已接收 5.0 MiB / 4.0 MiB（100%）\n2.0 MiB/秒"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TransferProgressText(c.received, c.total, c.speed), c.text) << c.received << " " << c.total;
  EXPECT_EQ(TimeLeftText(59), "59 秒");
  EXPECT_EQ(TimeLeftText(60), "1 分 0 秒");
  EXPECT_EQ(TimeLeftText(3599), "59 分 59 秒");
  // Hours are the largest unit and do not turn into days.
  EXPECT_EQ(TimeLeftText(3600 * 30 + 61), "30 小时 1 分");
}

TEST(DownloadProgress, TheSpeedIsOfTheLastFewSecondsOnceASecondHasPassed) {
  // Times are in microseconds, so this is one second.
  constexpr std::int64_t s = 1000000;
  TransferRate rate;
  EXPECT_FALSE(rate.BytesPerSecond(0));
  // Add takes the running total, not the bytes since the last call. The first sample is the base
  // that later ones are measured from.
  rate.Add(0, 0);
  rate.Add(s / 2, 5000);
  EXPECT_FALSE(rate.BytesPerSecond(s / 2));
  // One microsecond short of a full second since the first sample, so there is still no speed.
  EXPECT_FALSE(rate.BytesPerSecond(s - 1));
  rate.Add(s, 10000);
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(s), 10000);
  // The line stops: the speed falls as the time passes without data.
  EXPECT_DOUBLE_EQ(*rate.BytesPerSecond(2 * s), 5000);
  // A fast line after a slow start: the start drops out of the window.
  for (std::int64_t t = 2; t <= 12; ++t) rate.Add(t * s, 10000 + static_cast<std::uint64_t>(t - 1) * 1000000);
  // The total is now 11,010,000 bytes. Averaged over all 12 seconds that is 917,500 a second,
  // under the lower bound below, so the check passes only if the slow first second has left the
  // window.
  const double speed = *rate.BytesPerSecond(12 * s);
  EXPECT_GE(speed, 1000000 * 0.99);
  EXPECT_LE(speed, 1000000 * 1.01);
  // Bytes counted again from nothing (a new file) give no speed.
  rate.Add(13 * s, 0);
  // The total fell from 11,010,000 to 0; subtracting these unsigned counts would wrap round to an
  // enormous speed.
  EXPECT_FALSE(rate.BytesPerSecond(13 * s));
}

TEST(DownloadFailed, NamesTheGameAndTheReason) {
  using F = DownloadFailure;
  // The status matters for ErrorStatus alone, and the other rows leave it out. 401 and 403 share a
  // wording, as do 404 and 410; codes without a wording of their own, even 304, get the general
  // one with the number.
  struct Case {
    DownloadOutcome outcome;
    const char* text;
  } cases[] = {
      {{F::ErrorStatus, 403}, "游戏“坦克”下载失败：服务器拒绝提供影片（HTTP 403）。"},
      {{F::ErrorStatus, 401}, "游戏“坦克”下载失败：服务器拒绝提供影片（HTTP 401）。"},
      {{F::ErrorStatus, 404}, "游戏“坦克”下载失败：服务器上没有这个影片（HTTP 404）。"},
      {{F::ErrorStatus, 410}, "游戏“坦克”下载失败：服务器上没有这个影片（HTTP 410）。"},
      {{F::ErrorStatus, 503}, "游戏“坦克”下载失败：服务器出错（HTTP 503）。"},
      {{F::ErrorStatus, 418}, "游戏“坦克”下载失败：服务器返回了错误（HTTP 418）。"},
      {{F::ErrorStatus, 304}, "游戏“坦克”下载失败：服务器返回了错误（HTTP 304）。"},
      {{F::NotWebAddress}, "游戏“坦克”下载失败：影片地址不是网络地址。"},
      {{F::LeftTheWeb}, "游戏“坦克”下载失败：影片地址被转到了网络以外。"},
      {{F::NoConnection}, "游戏“坦克”下载失败：无法连接到服务器。"},
      {{F::NoAnswer}, "游戏“坦克”下载失败：服务器没有应答。"},
      {{F::CutOff}, "游戏“坦克”下载失败：传输中断，影片没有完整收到。"},
      {{F::FolderUnwritable}, "游戏“坦克”下载失败：影片文件夹无法写入。"},
      {{F::DiskFull}, "游戏“坦克”下载失败：磁盘空间不足。"},
      // Nothing to tell.
      {{F::None}, ""},
      {{F::Cancelled}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadFailedText("坦克", c.outcome), c.text) << c.text;
}

TEST(DownloadFailed, LongTitlesAreCutBetweenCharacters) {
  const DownloadOutcome refused{DownloadFailure::ErrorStatus, 403};
  const std::string tail = "”下载失败：服务器拒绝提供影片（HTTP 403）。";
  std::string forty, longer;
  // Three-byte and one-byte characters alternate, giving 40 characters in 80 bytes, so a limit
  // counted in bytes would fail the next check.
  for (int i = 0; i < 40; ++i) forty += i % 2 ? "a" : "游";
  EXPECT_EQ(DownloadFailedText(forty, refused), "游戏“" + forty + tail);
  EXPECT_EQ(DownloadFailedText(forty + "戏", refused), "游戏“" + forty + "…" + tail);
  // Four-byte characters count once each too.
  for (int i = 0; i < 45; ++i) longer += "\xF0\x9F\x8E\xAE";
  EXPECT_EQ(DownloadFailedText(longer, refused), "游戏“" + longer.substr(0, 40 * 4) + "…" + tail);
  // What is not UTF-8 shows as replacement characters, never as its bytes.
  EXPECT_EQ(ShownTitle("bad\xFF\xED\xA0\x80"), "bad\uFFFD\uFFFD\uFFFD\uFFFD");
  // NUL is valid UTF-8 yet is replaced too, since text handled as a C string would end there.
  EXPECT_EQ(ShownTitle(std::string("a\0b", 3)), "a\uFFFDb");
}

TEST(DownloadFailed, WriteErrorsMeanAFullDiskOrAnUnwritableFolder) {
  // A used-up quota counts as a full disk, because to the user both mean there is no room left.
  EXPECT_EQ(WriteFailure(ENOSPC), DownloadFailure::DiskFull);
  EXPECT_EQ(WriteFailure(EDQUOT), DownloadFailure::DiskFull);
  for (int e : {EACCES, EPERM, EROFS, ENOENT, ENOTDIR, ENAMETOOLONG})
    EXPECT_EQ(WriteFailure(e), DownloadFailure::FolderUnwritable) << e;
}

TEST(DownloadReferer, ThePageAsABrowserNamesIt) {
  struct Case {
    const char* page;
    const char* movie;
    const char* referer;
  } cases[] = {
      {"http://g.example/play/tank.html?id=7", "http://g.example/m/tank.swf",
       "http://g.example/play/tank.html?id=7"},
      {"http://g.example/tank.html", "https://cdn.example/tank.swf", "http://g.example/tank.html"},
      {"https://g.example/tank.html", "https://cdn.example/tank.swf", "https://g.example/tank.html"},
      {"HTTPS://g.example/tank.html", "HTTPS://cdn.example/tank.swf", "HTTPS://g.example/tank.html"},
      // Never the fragment or the user.
      {"http://g.example/tank.html#play", "http://g.example/tank.swf", "http://g.example/tank.html"},
      {"http://me:pw@g.example/tank.html", "http://g.example/tank.swf", "http://g.example/tank.html"},
      {"http://g.example/a@b.html", "http://g.example/tank.swf", "http://g.example/a@b.html"},
      {"http://g.example?to=a@b", "http://g.example/tank.swf", "http://g.example?to=a@b"},
      // Not from a secure page to a plain movie, nor from off the web.
      {"https://g.example/tank.html", "http://g.example/tank.swf", ""},
      {"orvix://player/swf.htm?x.swf", "http://g.example/tank.swf", ""},
      {"file:///home/me/tank.html", "http://g.example/tank.swf", ""},
      {"", "http://g.example/tank.swf", ""},
      // Nor what no parser made of an address: a line break would end the
      // header, and the rest become headers of the page's choosing.
      {"http://g.example x/\r\nCookie: sid=1", "http://g.example/tank.swf", ""},
      {"http://g.example/tank.html\nX-Evil: 1", "http://g.example/tank.swf", ""},
      {"http://g.example/tank.html\r", "http://g.example/tank.swf", ""},
      {"http://g.example/tank\t.html", "http://g.example/tank.swf", ""},
      {"http://g.example/tank.html#\r\n", "http://g.example/tank.swf", ""},
      {"http://g.example/%0D%0A.html", "http://g.example/tank.swf", "http://g.example/%0D%0A.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(DownloadReferer(c.page, c.movie), c.referer) << c.page;
}
