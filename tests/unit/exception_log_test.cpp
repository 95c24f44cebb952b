/*
 * Checks the text of a log entry, the order of entries in the file, and what happens when the log
 * can't be written. FormatLogEntry gets a fixed time and is compared exactly, while AppendLogEntry
 * stamps entries itself, so its output is split with kLine and only the messages are compared. The
 * failure cases run in child processes whose standard error goes to a file that the parent reads
 * after waiting.
 */
#include "app/ExceptionLog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <vector>

#include "tests/support/TempDir.h"

namespace {
const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} )");
}

TEST(ExceptionLog, FormatsStampSpaceMessageCrLf) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 0 stand for January 2026.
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
  // The stamp must sit at the very start of what remains, so stray bytes between entries end the
  // loop and show up in the check that rest is empty.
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
  // Opens the folder to the unprivileged child, which has to create stderr.txt in it.
  chmod(dir.path().c_str(), 0777);
  WriteFile(dir / "read-only.dat", "old\r\n");
  chmod((dir / "read-only.dat").c_str(), 0444);
  std::filesystem::create_directory(dir / "folder.dat");
  struct Case {
    std::string path;
    std::optional<std::string> contentAfter;  // nothing: no file there
  } cases[] = {
      {(dir / "read-only.dat").string(), "old\r\n"},
      {(dir / "no" / "Log.dat").string(), std::nullopt},
      {(dir / "folder.dat").string(), std::nullopt},
      {"/dev/full", std::nullopt},  // the disk fills up while the entry is written
  };
  for (const auto& c : cases) {
    // As an ordinary user, so that a file's mode applies; the entry written
    // by the child goes to its standard error, a file here.
    const auto err = dir / "stderr.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The group goes first, because after setuid the process may no longer change it. Exit codes
      // 3 and 4 tell a setup failure from a failed append.
      if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
      int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || dup2(fd, 2) < 0) _exit(4);
      AppendLogEntry(c.path, "entry\nsecond line");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.path;
    ASSERT_EQ(WEXITSTATUS(status), 0) << c.path;
    std::string said = ReadFile(err);
    EXPECT_NE(said.find("cannot write " + c.path), std::string::npos) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\d{2}:\d{2}:\d{2} entry\nsecond line\r\n$)"))) << said;
    // Reading /dev/full yields zero bytes without end, so its content can't be compared.
    if (c.path.rfind("/dev/", 0) == 0) continue;
    if (c.contentAfter)
      EXPECT_EQ(ReadFile(c.path), *c.contentAfter);
    else
      EXPECT_TRUE(!std::filesystem::exists(c.path) || std::filesystem::is_directory(c.path)) << c.path;
  }
}
