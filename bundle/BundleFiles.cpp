/*
 * Wraps the POSIX calls for bundle files so that descriptors close on every return and failures
 * come back as errno values. UniqueFd owns one descriptor at a time; OpenBelow uses it to walk
 * down a path, holding one folder open while it opens the next. MoveWithoutReplacing tries the
 * atomic rename first and falls back to claiming the target. ParentOf and BaseOf work on the text
 * of a path alone.
 */
#include "bundle/BundleFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    // The old descriptor is closed before the new one is taken over; the check against
    // self-assignment keeps this from closing the one being moved.
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(o.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

void ThrowErrno(int err, const std::string& what) { throw std::system_error(err, std::generic_category(), what); }

int OpenBelow(int root, std::string_view path, int flags, int mode) {
  // Works on a duplicate, so closing `dir` on the way down leaves the caller's `root` open.
  UniqueFd dir(fcntl(root, F_DUPFD_CLOEXEC, 0));
  if (!dir) return -1;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = path.find('/', start);
    std::string part(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    // No slash is left, so this is the last part and takes the caller's flags; for "a/b/c", "a"
    // and "b" were opened as folders before it.
    if (slash == std::string_view::npos) return openat(dir.get(), part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    UniqueFd next(openat(dir.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next) return -1;
    dir = std::move(next);
    start = slash + 1;
  }
}

int MoveWithoutReplacing(const std::string& source, const std::string& target, bool folder) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without RENAME_NOREPLACE: the target is claimed first, in
  // a way that fails when it exists, then replaced by what was claimed.
  if (folder) {
    if (mkdir(target.c_str(), 0700) != 0) return errno;
    // rename may replace an empty folder, which is what mkdir has just made.
    if (rename(source.c_str(), target.c_str()) == 0) return 0;
    err = errno;
    rmdir(target.c_str());
    return err;
  }
  // link fails when the target exists, so the file gets its new name before it loses the old one.
  if (link(source.c_str(), target.c_str()) != 0) return errno;
  unlink(source.c_str());
  return 0;
}

void FlushFolder(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) fsync(fd.get());
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno, so one is set for the caller to report.
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // With the trailing slashes gone, "/a/b/" gives "/a", "/a" gives "/" and "a" gives ".".
  std::size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}
