#include "app/ExceptionLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "tests/support/TempDir.h"

namespace {
const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
}

TEST(ExceptionLog, FormatsStampSpaceMessageCrLf) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 2;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(FormatLogEntry(t, "boom"), "2026-01-02 03:04:05 boom\r\n");
  EXPECT_EQ(FormatLogEntry(t, ""), "2026-01-02 03:04:05 \r\n");
  EXPECT_EQ(FormatLogEntry(t, "a\nb"), "2026-01-02 03:04:05 a\nb\r\n");
}

TEST(ExceptionLog, CreatesThenAppendsInOrder) {
  TempDir dir;
  auto log = (dir / "Log.dat").string();
  AppendLogEntry(log, "first");
  std::string one = ReadFile(log);
  AppendLogEntry(log, "");
  AppendLogEntry(log, "third");
  std::string all = ReadFile(log);
  ASSERT_EQ(all.compare(0, one.size(), one), 0) << "the first line changed";
  // Three entries written within the same second or two keep their order.
  std::smatch m;
  std::string rest = all;
  std::vector<std::string> messages;
  while (std::regex_search(rest, m, kLine) && m.position() == 0) {
    auto end = rest.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    messages.push_back(rest.substr(m.length(), end - m.length()));
    rest = rest.substr(end + 2);
  }
  EXPECT_EQ(rest, "");
  EXPECT_EQ(messages, (std::vector<std::string>{"first", "", "third"}));
}

TEST(ExceptionLog, UnwritableLogRaisesNothingAndLeavesFileAlone) {
  TempDir dir;
  auto log = dir / "Log.dat";
  WriteFile(log, "old\r\n");
  chmod(log.c_str(), 0444);
  bool root = geteuid() == 0;  // root writes through a read-only mode
  EXPECT_NO_THROW(AppendLogEntry(log.string(), "entry"));
  if (!root) {
    EXPECT_EQ(ReadFile(log), "old\r\n");
  }
  // A missing folder: nothing raised, nothing created.
  auto missing = dir / "no" / "Log.dat";
  EXPECT_NO_THROW(AppendLogEntry(missing.string(), "entry"));
  EXPECT_FALSE(std::filesystem::exists(missing));
}
