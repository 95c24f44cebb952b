#pragma once
// Child processes for tests: started without a shell, stopped by their own
// process id.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
  // Variables to set (or, with an empty optional, to remove) on top of the
  // test's own environment.
  std::map<std::string, std::optional<std::string>> env;
  std::string workingDir;
  std::string stdoutFile;  // empty: /dev/null
  std::string stderrFile;  // empty: /dev/null
};

class Process {
 public:
  Process(std::vector<std::string> argv, ProcessOptions options = {});
  ~Process();  // kills a child that is still running
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits for the child to end; the exit status (128 + signal when killed),
  // or nothing on time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill(int sig);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct RunResult {
  int status = -1;
  bool timedOut = false;
  std::string out, err;
};
// Runs a command to its end (at most `timeout`) and returns what it printed.
RunResult Run(std::vector<std::string> argv, ProcessOptions options = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Every process started by `root`, its children's children included, as
// /proc shows them now.
struct ProcessInfo {
  pid_t pid;
  std::string name;  // the kernel's short name (comm), at most 15 bytes
};
std::vector<ProcessInfo> Descendants(pid_t root);

// Polls `cond` every 20 ms until it holds or `timeout` passes.
template <class F>
bool WaitUntil(F&& cond, std::chrono::milliseconds timeout);
#include "tests/support/Process.inl"
