#include "tests/support/ProgramFolderCopy.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/ProgramPaths.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
// Set for the copy (and whatever it starts): it is the program folder.
constexpr char kOwnFolder[] = "ORVIX_TEST_PROGRAM_FOLDER";
}  // namespace

void CopyProgramFolder(const fs::path& program, const fs::path& folder) {
  fs::copy_file(program, folder / program.filename());
  // What the build lays out: the shipped files, Ruffle, the pages' texts and
  // the catalogues, none of the settings, lists, movies or log of whoever
  // ran the build's own program.
  fs::copy(fs::path(ORVIX_SOURCE_DIR) / "Data", folder / "Data", fs::copy_options::recursive);
  const fs::path built = ORVIX_BINARY_DIR;
  for (const fs::path rel : {fs::path("Data") / "ruffle", fs::path("Data") / "texts", fs::path("locale")})
    if (fs::exists(built / rel)) fs::copy(built / rel, folder / rel, fs::copy_options::recursive);
}

std::optional<int> RunFromOwnProgramFolder(int argc, char** argv) {
  if (std::getenv(kOwnFolder)) return std::nullopt;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return std::nullopt;

  int status = 0;
  {
    TempDir folder;
    // Tests that drop to an ordinary user still reach the program's files.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = ProgramFile();
    CopyProgramFolder(program, folder.path());
    const std::string copy = (folder.path() / program.filename()).string();
    setenv(kOwnFolder, folder.str().c_str(), 1);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      return 1;
    }
    if (pid == 0) {
      // Never outlive the waiting parent, so its folder is never in use
      // when it goes.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(1);
      execv(copy.c_str(), argv);
      std::perror(copy.c_str());
      _exit(127);
    }
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFSIGNALED(status)) {
    // The runner reports a crash as a crash.
    signal(WTERMSIG(status), SIG_DFL);
    raise(WTERMSIG(status));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
