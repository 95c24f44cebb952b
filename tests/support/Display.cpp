/*
 * Runs a private Xvfb for as long as a ScopedXvfb lives: the constructor starts it, reads the
 * chosen display number from a pipe and exports it as DISPLAY, and the destructor ends the
 * process.
 */
#include "tests/support/Display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "tests/support/Process.h"

ScopedXvfb::ScopedXvfb() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // The write end must reach Xvfb under a known number; keep it inheritable.
  xvfb_ = std::make_unique<Process>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                             "-screen", "0", "1280x1024x24", "-nolisten",
                                                             "tcp", "-noreset"});
  // With the parent's copy closed, an Xvfb that exits early shows up as end of file instead of a
  // wait for the timeout.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // The 20 s limit applies to each byte; the newline after the number ends the loop.
  while (poll(&p, 1, 20000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
}

ScopedXvfb::~ScopedXvfb() {
  xvfb_->kill(SIGTERM);
  xvfb_->wait(std::chrono::seconds(5));
}

std::unique_ptr<ScopedXvfb> DisplayForTests(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return nullptr;
  return std::make_unique<ScopedXvfb>();
}
