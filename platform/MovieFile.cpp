/*
 * Opens a path and judges the descriptor rather than the name, so the verdict belongs to the file
 * actually opened. Inspection records device and inode beside the verdict; reopening judges afresh
 * and compares both with that record, so it needs facts from an earlier inspection. Only a
 * successful reopening leaves a descriptor open, for the caller.
 */
#include "platform/MovieFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

MovieFileFacts Problem(MovieFileProblem p) {
  MovieFileFacts f;
  f.problem = p;
  return f;
}

// Judges the open descriptor `fd`.
MovieFileFacts Judge(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Problem(MovieFileProblem::Unreadable);
  if (S_ISDIR(st.st_mode)) return Problem(MovieFileProblem::Directory);
  if (!S_ISREG(st.st_mode)) return Problem(MovieFileProblem::NotRegular);
  MovieFileFacts f;
  f.size = static_cast<std::uint64_t>(st.st_size);
  f.device = st.st_dev;
  f.inode = st.st_ino;
  // Size and identity stay filled in on this and later failures. Exactly 2147483648 bytes is
  // already too large.
  if (f.size >= kMaxMovieFileSize) {
    f.problem = MovieFileProblem::TooLarge;
    return f;
  }
  char head[3];
  ssize_t n;
  // pread leaves the file offset at 0, so a descriptor handed out later still reads from the
  // start. A 2-byte file gives n = 2 and ends as NotSwf.
  do n = pread(fd, head, sizeof head, 0);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    f.problem = errno == EISDIR ? MovieFileProblem::Directory : MovieFileProblem::Unreadable;
    return f;
  }
  f.problem = HasSwfSignature(std::string(head, static_cast<std::size_t>(n))) ? MovieFileProblem::None
                                                                              : MovieFileProblem::NotSwf;
  return f;
}

}  // namespace

bool HasSwfSignature(const std::string& b) {
  return b.size() >= 3 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S';
}

MovieFileFacts InspectMovieFile(const std::string& path) {
  if (path.empty()) return Problem(MovieFileProblem::Missing);
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return Problem(MovieFileProblem::Missing);
      case EISDIR:
        return Problem(MovieFileProblem::Directory);
      case ENXIO:  // a socket, or a FIFO without a writer
        return Problem(MovieFileProblem::NotRegular);
      case EFBIG:
      case EOVERFLOW:
        return Problem(MovieFileProblem::TooLarge);
      default:
        return Problem(MovieFileProblem::Unreadable);
    }
  }
  MovieFileFacts f = Judge(fd);
  close(fd);
  return f;
}

int OpenSameMovieFile(const std::string& path, const MovieFileFacts& facts) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  MovieFileFacts now = Judge(fd);
  // Another file renamed over the path has a different inode and is refused, even if it is a valid
  // movie.
  if (!now.ok() || now.device != facts.device || now.inode != facts.inode) {
    close(fd);
    return -1;
  }
  // Reads from here on block as for any file.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
