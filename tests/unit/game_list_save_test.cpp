// Saving a list replaces the file atomically: a failed save leaves the old
// file as it was and no temporary file behind, and a process killed while
// saving never leaves a broken or shortened list.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "library/GameList.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const std::string kOld = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>old</txt>"
                         "<url><![CDATA[old.swf]]></url></item></games>\n";

std::vector<std::string> TempFiles(const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) found.push_back(e.path().string());
  return found;
}

void ExpectSaveFails(const TGameList& list) {
  try {
    list.Save();
    ADD_FAILURE() << "saved";
  } catch (const EGameListStop& e) {
    EXPECT_EQ(e.GetKind(), EGameListStop::Kind::SaveFailed);
  }
}

// A list loaded from `path` with one entry added, ready to be saved.
TGameList Changed(const fs::path& path) {
  WriteFile(path, kOld);
  auto list = TGameList::Load(path.string());
  list.Append("new", std::string(4096, 'n'));
  return list;
}

// Runs `body` in a child process and gives its result (-1 when it did not
// end normally). With `asNobody` the child first becomes the unprivileged
// user, for whom file permissions hold.
int InChild(const std::function<int()>& body, std::optional<passwd> asNobody = std::nullopt) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (asNobody && (setgroups(0, nullptr) != 0 || setgid(asNobody->pw_gid) != 0 ||
                     setuid(asNobody->pw_uid) != 0))
      _exit(100);
    try {
      _exit(body());
    } catch (...) {
      _exit(101);
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// 0 when the save fails as a save, 1 when it succeeds, 2 on another failure.
int SaveOutcome(const TGameList& list) {
  try {
    list.Save();
    return 1;
  } catch (const EGameListStop& e) {
    return e.GetKind() == EGameListStop::Kind::SaveFailed ? 0 : 2;
  }
}

}  // namespace

TEST(GameListSave, ReplacesTheTargetOfALinkAndKeepsItsMode) {
  TempDir dir;
  WriteFile(dir / "real.xml", kOld);
  fs::permissions(dir / "real.xml", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real.xml", dir / "gamelocal.xml");
  auto list = TGameList::Load((dir / "gamelocal.xml").string());
  list.Append("new", "new.swf");
  list.Save();
  EXPECT_TRUE(fs::is_symlink(dir / "gamelocal.xml"));
  EXPECT_EQ(fs::status(dir / "real.xml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(TGameList::Load((dir / "gamelocal.xml").string()).FindTitle("new"), 1u);
  EXPECT_EQ(TempFiles(dir.path()), std::vector<std::string>{});
}

TEST(GameListSave, RenameFailureRemovesTheTemporaryFile) {
  TempDir dir;
  auto path = dir / "gamelocal.xml";
  auto list = Changed(path);
  fs::remove(path);
  fs::create_directory(path);  // rename() cannot replace a folder
  ExpectSaveFails(list);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(TempFiles(dir.path()), std::vector<std::string>{});
}

TEST(GameListSave, FolderReplacedByAFileFailsAndTouchesNothing) {
  TempDir dir;
  fs::create_directory(dir / "Data");
  auto list = Changed(dir / "Data" / "gamelocal.xml");
  fs::rename(dir / "Data", dir / "moved");
  WriteFile(dir / "Data", "not a folder");
  ExpectSaveFails(list);
  EXPECT_EQ(ReadFile(dir / "Data"), "not a folder");
  EXPECT_EQ(ReadFile(dir / "moved" / "gamelocal.xml"), kOld);
  EXPECT_EQ(TempFiles(dir / "moved"), std::vector<std::string>{});
}

// A write that fails midway: the file size limit binds root too. The limit
// and the ignored signal stay in the child.
TEST(GameListSave, FailedWriteLeavesTheOldFileByteIdentical) {
  TempDir dir;
  auto path = dir / "gamelocal.xml";
  auto list = Changed(path);
  int outcome = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? SaveOutcome(list) : 10;
  });
  EXPECT_EQ(outcome, 0) << "1: saved, 2: another failure, 10: no limit";
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(TempFiles(dir.path()), std::vector<std::string>{});
}

// Root writes through permissions, so under root the save runs as nobody.
TEST(GameListSave, ReadOnlyFolderOrFileLeavesTheOldFile) {
  std::optional<passwd> nobody;
  if (geteuid() == 0) {
    passwd* pw = getpwnam("nobody");
    if (!pw) GTEST_SKIP() << "running as root and there is no user nobody";
    nobody = *pw;
  }
  TempDir dir;
  if (nobody) {
    ASSERT_EQ(chown(dir.str().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  for (std::string what : {"folder", "file"}) {
    SCOPED_TRACE(what);
    auto folder = dir / what;
    fs::create_directory(folder);
    auto path = folder / "gamelocal.xml";
    auto list = Changed(path);
    if (nobody) {
      ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
      ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    fs::permissions(what == "folder" ? folder : path,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(InChild([&] { return SaveOutcome(list); }, nobody), 0) << "1: saved, 2: another failure";
    EXPECT_EQ(ReadFile(path), kOld);
    EXPECT_EQ(TempFiles(folder), std::vector<std::string>{});
  }
}

// A child appends and saves entry after entry, reporting each finished save
// through a pipe, and is killed at a random moment; the list must always
// parse and hold every entry reported saved (and at most the one in flight).
TEST(GameListSave, KilledWhileSavingLosesNoSavedEntry) {
  TempDir dir;
  auto path = (dir / "gamelocal.xml").string();
  WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games/>\n");
  std::random_device seed;
  unsigned seedValue = seed();
  SCOPED_TRACE("seed " + std::to_string(seedValue));
  std::mt19937 rng(seedValue);
  const std::string padding(300, 'p');
  std::size_t saved = 0;
  for (int round = 0; round < 25; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      try {
        for (std::size_t k = saved;; ++k) {
          auto list = TGameList::Load(path);
          list.Append("game " + std::to_string(k), padding);
          list.Save();
          if (write(fds[1], &k, sizeof k) != sizeof k) _exit(2);
        }
      } catch (...) {
        _exit(3);
      }
    }
    close(fds[1]);
    std::size_t reported = 0, k = 0;
    bool any = false;
    auto readOne = [&] {
      if (read(fds[0], &k, sizeof k) != sizeof k) return false;
      reported = k;
      any = true;
      return true;
    };
    std::size_t waitFor = 1 + rng() % 20;  // a few hundred saves in all
    for (std::size_t i = 0; i < waitFor && readOne(); ++i) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    while (readOne()) {
    }
    close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;

    auto list = TGameList::Load(path);  // must parse
    std::size_t atLeast = any ? reported + 1 : saved;
    ASSERT_GE(list.Count(), atLeast);
    ASSERT_LE(list.Count(), atLeast + 1);
    for (std::size_t i = 0; i < list.Count(); ++i) ASSERT_EQ(list.Title(i), "game " + std::to_string(i));
    saved = list.Count();
  }
}
