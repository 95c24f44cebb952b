#include "tests/support/OrdinaryUser.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

bool AsOrdinaryUser(const std::function<void()>& body) {
  std::fflush(nullptr);  // nothing buffered is printed twice
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    int code = 0;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobodyGid) != 0 || setuid(kNobodyUid) != 0)) {
      std::fprintf(stderr, "cannot become user %u: %s\n", static_cast<unsigned>(kNobodyUid), std::strerror(errno));
      code = 3;
    } else {
      try {
        body();
        code = testing::Test::HasFailure() ? 1 : 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "exception as an ordinary user: %s\n", e.what());
        code = 2;
      } catch (...) {
        std::fprintf(stderr, "exception as an ordinary user\n");
        code = 2;
      }
    }
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  pid_t r;
  do r = waitpid(pid, &status, 0);
  while (r < 0 && errno == EINTR);
  return r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
