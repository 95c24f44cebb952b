#include "library/MovieCopy.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "library/KeptStore.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"

namespace {

// Closes a descriptor when it goes.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Copies all of `in` to `out`; false with the reading or writing errno set.
bool CopyAll(int in, int out, MovieCopyResult& r) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.readError = errno;
      return false;
    }
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        r.writeError = errno;
        return false;
      }
      done += w;
    }
  }
}

}  // namespace

MovieCopyResult CopyMovieInto(const std::string& source, const MovieFileFacts& facts, const std::string& folder,
                              std::string_view stamp, std::string_view extension) {
  MovieCopyResult r;
  Fd in(OpenSameMovieFile(source, facts));
  if (in.get() < 0) {
    r.readError = errno ? errno : ENOENT;
    return r;
  }
  const std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // The folder a download is fetched into: a start after a crash removes it.
  std::string temp = dir + std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (!mkdtemp(temp.data())) {
    r.writeError = errno;
    return r;
  }
  const std::string file = temp + "/movie";
  {
    Fd out(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0) {
      r.writeError = errno;
    } else if (CopyAll(in.get(), out.get(), r)) {
      if (fsync(out.get()) != 0 || close(out.release()) != 0) r.writeError = errno;
    }
  }
  if (!r.readError && !r.writeError) {
    try {
      // Kept alone: never under a stamp that another game's files hold.
      r.name = StoreFetchedGame({file, "", ""}, dir, stamp, extension);
    } catch (const std::system_error& e) {
      r.writeError = e.code().value();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(temp, ec);
  return r;
}
