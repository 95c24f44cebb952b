#pragma once
// File steps the bundle code shares: descriptors that close themselves,
// opening below a folder without following links, moving into place
// without replacing, flushing.
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  ~UniqueFd();
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

[[noreturn]] void ThrowErrno(int err, const std::string& what);

// Opens `path` ('/'-separated, relative) below the folder `root`, every
// part with O_NOFOLLOW, the folders as folders; `flags` for the last part.
// -1 with errno set when a part is missing or is a link.
int OpenBelow(int root, std::string_view path, int flags, int mode = 0);

// Moves `source` to `target` unless `target` exists; 0 or an errno value.
int MoveWithoutReplacing(const std::string& source, const std::string& target, bool folder);

// Flushes the folder `path` (its entries' names).
void FlushFolder(const std::string& path);

// Writes all of `data` to `fd`; false with errno set when it cannot.
bool WriteAll(int fd, const char* data, std::size_t size);

// The folder `path` lies in, "." for a bare name.
std::string ParentOf(const std::string& path);
std::string BaseOf(const std::string& path);
