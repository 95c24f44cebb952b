#include "config/U_RomSAPI.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

// 16-bit DOS code, loaded at CS:0100h:
//   mov  ax, 0F000h     B8 00 F0
//   mov  ds, ax         8E D8       ; the ROM segment
//   mov  ah, 40h        B4 40       ; write to a handle
//   mov  bx, 1          BB 01 00    ; standard output
//   mov  cx, 0FFFFh     B9 FF FF    ; 65,535 bytes, the most one write moves
//   xor  dx, dx         31 D2       ; from F000:0000
//   int  21h            CD 21
//   jc   done           72 0E       ; AX = DOS error code
//   mov  ah, 40h        B4 40       ; BX is kept by DOS
//   mov  cx, 1          B9 01 00
//   mov  dx, 0FFFFh     BA FF FF    ; the last byte, F000:FFFF
//   int  21h            CD 21
//   jc   done           72 02
//   xor  al, al         30 C0       ; exit code 0
// done:
//   mov  ah, 4Ch        B4 4C       ; terminate with the code in AL
//   int  21h            CD 21
//   9 x nop             90          ; padding, never reached
const std::array<std::uint8_t, 46> RomDumpProgram = {
    0xB8, 0x00, 0xF0, 0x8E, 0xD8, 0xB4, 0x40, 0xBB, 0x01, 0x00, 0xB9, 0xFF, 0xFF, 0x31, 0xD2, 0xCD,
    0x21, 0x72, 0x0E, 0xB4, 0x40, 0xB9, 0x01, 0x00, 0xBA, 0xFF, 0xFF, 0xCD, 0x21, 0x72, 0x02, 0x30,
    0xC0, 0xB4, 0x4C, 0xCD, 0x21, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
};

namespace {

thread_local int romLastError = 0;

// The module's error values for what the system reported.
int RomErrorOfErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return RomErrorFileNotFound;
    case EACCES:
    case EPERM:
      return RomErrorAccessDenied;
    case ENOMEM:
      return RomErrorNotEnoughMemory;
    case EINVAL:
      return RomErrorInvalidParameter;
    case EBUSY:
      return RomErrorBusy;
    default:
      return RomErrorGenFailure;
  }
}

// Waits for the child to end and reaps it; false when `timeoutMs` passed first.
bool WaitForChild(pid_t pid, std::uint32_t timeoutMs) {
  auto reaped = [pid] {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    // ECHILD: nothing is left to wait for.
    return r == pid || (r < 0 && errno != EINTR);
  };
  if (timeoutMs == RomWaitForever) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Through the system call: glibc's declaration lacks C linkage for C++.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    if (reaped()) {
      ended = true;
      break;
    }
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
    }
  }
  if (pidfd >= 0) close(pidfd);
  return ended;
}

void KillAndReap(pid_t pid) {
  kill(-pid, SIGKILL);  // its process group: what it started goes too
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs [ComSpec, "/C", program, ">", output]; true unless it could not start
// or the wait timed out.
bool RunDumpProgram(const std::string& program, const std::string& output, std::uint32_t timeoutMs) {
  const char* comSpec = std::getenv("ComSpec");
  if (!comSpec || !*comSpec) return false;
  std::string args[] = {comSpec, "/C", program, ">", output};
  char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Like a new hidden console: nothing of ours is inherited.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, pipe;
  sigemptyset(&none);
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &pipe);
  posix_spawnattr_setpgroup(&attr, 0);  // a new process group
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return false;
  if (WaitForChild(pid, timeoutMs)) return true;
  KillAndReap(pid);
  return false;
}

bool ReadImage(const std::string& path, RomImage& image) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  image.fill(0);
  std::size_t got = 0;
  while (got < image.size()) {
    ssize_t n = read(fd, image.data() + got, image.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return got == image.size();
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes what a run created, whatever happened in between.
struct DosRunFiles {
  std::string dir, program, output;
  bool haveDir = false, haveFiles = false;
  ~DosRunFiles() {
    if (haveFiles) {
      unlink(output.c_str());
      unlink(program.c_str());
    }
    if (haveDir) rmdir(dir.c_str());
  }
};

bool DumpViaDosProgramInto(RomImage& image, std::uint32_t timeoutMs) {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  if (base.back() != '/') base += '/';

  DosRunFiles files;
  for (unsigned long long n = 1;; ++n) {
    files.dir = base + "~RomDmp" + std::to_string(n);
    if (!IsDirectory(files.dir)) break;
  }
  if (mkdir(files.dir.c_str(), 0700) != 0) return false;
  files.haveDir = true;
  files.program = files.dir + "/RomDump.com";
  files.output = files.dir + "/Rom.dmp";

  int fd = open(files.program.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  files.haveFiles = true;
  ssize_t written = write(fd, RomDumpProgram.data(), RomDumpProgram.size());
  close(fd);
  if (written != static_cast<ssize_t>(RomDumpProgram.size())) return false;

  if (!RunDumpProgram(files.program, files.output, timeoutMs)) return false;
  return ReadImage(files.output, image);
}

}  // namespace

int GetRomLastError() { return romLastError; }
void SetRomLastError(int error) { romLastError = error; }

bool DumpViaDosProgram(RomImage& Image, std::uint32_t Timeout) {
  if (DumpViaDosProgramInto(Image, Timeout)) return true;
  // A short output must not pass for part of a ROM.
  Image.fill(0);
  return false;
}

bool DumpDirect(RomImage&) {
  // Reading the ROM as ordinary memory has no counterpart here.
  SetRomLastError(RomErrorCallNotImplemented);
  return false;
}

bool DumpViaMemoryDevice(RomImage& Image, std::uint32_t Timeout, const std::string& DevicePath) {
  int fd = open(DevicePath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    // No root, or a locked-down kernel: the same as a denied section.
    if (err == EACCES || err == EPERM) return DumpViaDosProgram(Image, Timeout);
    SetRomLastError(RomErrorOfErrno(err));
    return false;
  }
  void* view = mmap(nullptr, RomImageSize, PROT_READ, MAP_SHARED, fd, 0xF0000);
  if (view == MAP_FAILED) {
    SetRomLastError(RomErrorOfErrno(errno));
    close(fd);
    return false;
  }
  Image.fill(0);
  std::memcpy(Image.data(), view, RomImageSize);
  munmap(view, RomImageSize);
  close(fd);
  return true;
}

bool DumpViaPhysicalMemory(RomImage& Image, std::uint32_t Timeout) {
#if defined(__x86_64__) || defined(__i386__)
  return DumpViaMemoryDevice(Image, Timeout, "/dev/mem");
#else
  (void)Image;
  (void)Timeout;
  SetRomLastError(RomErrorCallNotImplemented);
  return false;
#endif
}

bool DumpBiosRom(RomImage& Image, RomDumpMethod Method, std::uint32_t Timeout) {
  switch (Method) {
    case rmAuto:
    case rmPhysicalMemory:
      return DumpViaPhysicalMemory(Image, Timeout);
    case rmDosProgram:
      return DumpViaDosProgram(Image, Timeout);
    case rmDirect:
      return DumpDirect(Image);
  }
  SetRomLastError(RomErrorInvalidParameter);
  return false;
}
