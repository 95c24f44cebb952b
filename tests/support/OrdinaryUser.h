#pragma once
// Part of a test run as an ordinary user. The suite runs as root in CI, and
// root reads and writes through file permissions and never gets a sound
// server autospawned by libpulse: checks of those run in a child process
// that, under root, is user and group nobody without supplementary groups.
#include <sys/types.h>

#include <functional>

// The user and group the child takes under root.
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// Runs `body` in a forked child as that user (as the test's own user when
// that is not root) and waits for it. Checks in `body` report as anywhere
// in the test (the child prints them); true when `body` ran to its end with
// no failed check and no exception. Whatever `body` needs to reach must be
// open to that user (a TempDir is not: chmod it). The child must not drive
// the display: it shares the parent's connection.
bool AsOrdinaryUser(const std::function<void()>& body);
