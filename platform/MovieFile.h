#pragma once
// A Flash movie on disk that the user named: what it is, checked on the
// opened file itself (never a name that was swapped meanwhile), and the way
// to open exactly that file again.
#include <sys/types.h>

#include <cstdint>
#include <string>

enum class MovieFileProblem {
  None,
  Missing,     // no such file (or a folder on its way missing)
  Directory,   // a folder
  NotRegular,  // a device, a FIFO, a socket
  Unreadable,  // no permission, or reading failed
  TooLarge,    // kMaxMovieFileSize or more
  NotSwf,      // no FWS, CWS or ZWS signature
};

// A movie file must be smaller than 2 GiB: a SWF header counts its length
// in 32 bits and the player holds the whole movie in memory.
inline constexpr std::uint64_t kMaxMovieFileSize = std::uint64_t{2} << 30;

struct MovieFileFacts {
  MovieFileProblem problem = MovieFileProblem::Missing;
  std::uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
  bool ok() const { return problem == MovieFileProblem::None; }
};

// Whether `bytes` (at least the first three of a file) start as a SWF does.
bool HasSwfSignature(const std::string& bytes);

// Opens `path` for reading without blocking (a FIFO) and judges what was
// opened.
MovieFileFacts InspectMovieFile(const std::string& path);

// Opens `path` for reading when it is still the very file `facts` describe
// and still a movie; -1 otherwise. The caller closes the descriptor.
int OpenSameMovieFile(const std::string& path, const MovieFileFacts& facts);
