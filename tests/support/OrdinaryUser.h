#pragma once
// Part of a test run as an ordinary user. The suite runs as root in CI, and
// root reads and writes through file permissions and never gets a sound
// server autospawned by libpulse. For one scope the whole test process is
// user and group nobody, without supplementary groups; the saved user id
// stays root, so the scope can end. In-process rather than in a forked
// child: libpulse refuses to work in a child of a process that used it, and
// a child would share the parent's display connection.
#include <sys/types.h>

#include <vector>

// The user and group the scope takes under root.
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

class ScopedOrdinaryUser {
 public:
  // Under root, becomes nobody (throws when it cannot); otherwise the test
  // already runs as an ordinary user and nothing changes. Whatever the scope
  // needs to reach must be open to that user (a TempDir is not: chmod it).
  ScopedOrdinaryUser();
  ~ScopedOrdinaryUser();  // root again, with root's groups
  ScopedOrdinaryUser(const ScopedOrdinaryUser&) = delete;
  ScopedOrdinaryUser& operator=(const ScopedOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
  std::vector<gid_t> groups_;
};
