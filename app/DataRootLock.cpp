#include "app/DataRootLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "config/DisplayText.h"

TDataRootLock::TDataRootLock(const std::string& folder) {
  // Not inherited: a browser the program starts must not keep the lock
  // after the program has ended.
  FFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFd < 0) return;
  int r;
  do r = flock(FFd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    FState = State::Held;
    return;
  }
  FState = errno == EWOULDBLOCK ? State::Taken : State::Unavailable;
  close(FFd);
  FFd = -1;
}

TDataRootLock::~TDataRootLock() {
  if (FFd >= 0) close(FFd);
}

std::string DataRootTakenMessage(const std::string& folder) {
  return "Orvix is already running with the data folder " + DisplayFileName(folder);
}
