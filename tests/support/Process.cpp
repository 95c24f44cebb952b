/*
 * Starts child processes with a chosen environment and output files, follows them to their end and
 * lists process trees from /proc. A child's end is noticed only in running(), which reaps it and
 * stores the status; wait, kill and the destructor all go through it. Run builds on Process: it
 * sends the output to temporary files, waits, kills on time-out and reads the files back.
 */
#include "tests/support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tests/support/TempDir.h"

extern char** environ;

Process::Process(std::vector<std::string> argv, ProcessOptions options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    // Split at the first '=', so a value may itself contain one; entries without any are dropped.
    const char* eq = std::strchr(*e, '=');
    if (eq) env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
  }
  for (auto& [k, v] : options.env) {
    if (v)
      env[k] = *v;
    else
      env.erase(k);
  }
  std::vector<std::string> envStrings;
  for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  // envp and args point into envStrings and argv, so neither may change until the spawn call is
  // done.
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : argv) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  auto out = options.stdoutFile.empty() ? std::string("/dev/null") : options.stdoutFile;
  auto err = options.stderrFile.empty() ? std::string("/dev/null") : options.stderrFile;
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!options.workingDir.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.workingDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that stopping it stops what it started too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's own pid, which kill() relies on.
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawnp(&pid_, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns its error number instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Process::~Process() {
  if (running()) {
    kill(SIGKILL);
    wait(std::chrono::seconds(5));
  }
}

bool Process::running() {
  // Once reaped, the pid may belong to another process, so it is not asked about again.
  if (status_ || pid_ <= 0) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    // An exit code is kept as it is; death by SIGKILL (9) gives 128 + 9 = 137.
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return false;
  }
  return r == 0;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  // The poll that sees the end has also stored status_; after a time-out it is still empty.
  WaitUntil([&] { return !running(); }, timeout);
  return status_;
}

void Process::kill(int sig) {
  // A negative pid addresses the whole group. The running() check keeps the signal from reaching a
  // reused number.
  if (running()) ::kill(-pid_, sig);
}

RunResult Run(std::vector<std::string> argv, ProcessOptions options, std::chrono::milliseconds timeout) {
  TempDir dir;
  options.stdoutFile = (dir / "out").string();
  options.stderrFile = (dir / "err").string();
  RunResult r;
  {
    Process p(std::move(argv), options);
    auto st = p.wait(timeout);
    if (!st) {
      r.timedOut = true;
      p.kill(SIGKILL);
      st = p.wait(std::chrono::seconds(5));
    }
    // -1 stands for a child whose status could not be had even after the kill.
    r.status = st.value_or(-1);
  }
  r.out = ReadFile(dir / "out");
  r.err = ReadFile(dir / "err");
  return r;
}

std::vector<ProcessInfo> Descendants(pid_t root) {
  std::map<pid_t, std::pair<pid_t, std::string>> all;  // pid: parent, name
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    std::string dir = e.path().filename();
    if (dir.empty() || !std::all_of(dir.begin(), dir.end(), ::isdigit)) continue;
    std::ifstream f(e.path() / "stat");
    std::string line;
    if (!std::getline(f, line)) continue;  // ended meanwhile
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    auto open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    // Skips the parenthesis and the space after it. For "12 (a) b) S 7", open is 3 and close is 8:
    // the rest is "S 7" and the name "a) b".
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t ppid;
    if (!(rest >> state >> ppid)) continue;
    all[std::stoi(dir)] = {ppid, line.substr(open + 1, close - open - 1)};
  }
  std::vector<ProcessInfo> out;
  // Walks the tree over the one snapshot in `all`, so each parent is listed before its children;
  // root itself is not in the result.
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    for (const auto& [pid, entry] : all)
      if (entry.first == p) {
        out.push_back({pid, entry.second});
        todo.push_back(pid);
      }
  }
  return out;
}
