#pragma once
// One program per data root: an exclusive lock on the data root folder,
// held for as long as the object lives (the program's life), so that no two
// processes ever write the same lists.
#include <string>

class TDataRootLock {
 public:
  enum class State {
    Held,         // this process holds the lock
    Taken,        // another process holds it
    Unavailable,  // the folder cannot be locked (missing, unreadable)
  };
  explicit TDataRootLock(const std::string& folder);
  ~TDataRootLock();
  TDataRootLock(const TDataRootLock&) = delete;
  TDataRootLock& operator=(const TDataRootLock&) = delete;

  State GetState() const { return FState; }

 private:
  int FFd = -1;
  State FState = State::Unavailable;
};

// What a second program on a data root says before it ends.
std::string DataRootTakenMessage(const std::string& folder);
