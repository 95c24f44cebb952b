// One program per data root: the lock on the data root folder has one
// holder at a time, goes with its holder, and is not handed down to the
// programs its holder starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "app/DataRootLock.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

using State = TDataRootLock::State;
using namespace std::chrono_literals;

TEST(DataRootLock, OneHolderAtATimeAndOnlyForItsLife) {
  TempDir dir;
  {
    TDataRootLock first(dir.str());
    EXPECT_EQ(first.GetState(), State::Held);
    TDataRootLock second(dir.str() + "/");
    EXPECT_EQ(second.GetState(), State::Taken);
  }
  TDataRootLock again(dir.str());
  EXPECT_EQ(again.GetState(), State::Held);

  WriteFile(dir / "file", "");
  EXPECT_EQ(TDataRootLock((dir / "missing").string()).GetState(), State::Unavailable);
  EXPECT_EQ(TDataRootLock((dir / "file").string()).GetState(), State::Unavailable);
}

TEST(DataRootLock, ProgramsStartedMeanwhileDoNotKeepIt) {
  TempDir dir;
  std::optional<Process> child;
  {
    TDataRootLock lock(dir.str());
    ASSERT_EQ(lock.GetState(), State::Held);
    child.emplace(std::vector<std::string>{"sleep", "60"});
  }
  ASSERT_TRUE(child->running());
  EXPECT_EQ(TDataRootLock(dir.str()).GetState(), State::Held);
  child->kill(SIGKILL);
  child->wait(10s);
}
