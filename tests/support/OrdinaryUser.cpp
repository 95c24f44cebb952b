#include "tests/support/OrdinaryUser.h"

#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

ScopedOrdinaryUser::ScopedOrdinaryUser() {
  if (geteuid() != 0) return;
  int n = getgroups(0, nullptr);
  groups_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  if (n > 0 && getgroups(n, groups_.data()) != n) throw std::runtime_error("getgroups failed");
  // glibc applies each of these to every thread of the process.
  if (setgroups(0, nullptr) != 0 || setresgid(kNobodyGid, kNobodyGid, 0) != 0 ||
      setresuid(kNobodyUid, kNobodyUid, 0) != 0)
    throw std::runtime_error(std::string("cannot become user nobody: ") + std::strerror(errno));
  switched_ = true;
  // A change of user makes the process undumpable, which gives /proc/self
  // to root: the user keeps its own process readable.
  prctl(PR_SET_DUMPABLE, 1);
}

ScopedOrdinaryUser::~ScopedOrdinaryUser() {
  if (!switched_) return;
  if (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0 || setgroups(groups_.size(), groups_.data()) != 0) {
    // The rest of the test process would run with the wrong rights.
    std::fprintf(stderr, "cannot return to root: %s\n", std::strerror(errno));
    std::abort();
  }
  prctl(PR_SET_DUMPABLE, 1);
}
