/*
 * Moves a fetched game into the movies folder as entries sharing one stamp, adds its picture,
 * removes the set again and reads the movie's address back from the metadata. StoreFetchedGame
 * places the movie first, since its final name decides the stamp, then the folder of files, then
 * the metadata, and takes back what it placed if a later step fails. StoreKeptPicture needs the
 * movie to be in place already.
 */
#include "library/KeptStore.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "library/KeptGame.h"
#include "library/LibraryRules.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Failed(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), "Cannot store the game: " + what);
}

// Looks at the entry itself, so a dangling link counts as existing. An error other than a missing
// entry also counts, so a doubtful name is treated as taken.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Moves `source` to `target` unless `target` exists; an errno value, or 0.
int MoveWithoutReplacing(const std::string& source, const std::string& target, bool folder) {
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return err;
  // A file system without RENAME_NOREPLACE: the target is claimed first, in
  // a way that fails when it exists, then replaced by what was claimed.
  if (folder) {
    // rename may replace an empty folder, so the one made here holds the name until the real one
    // takes its place. On failure err is saved before rmdir can change errno.
    if (mkdir(target.c_str(), 0700) != 0) return errno;
    if (rename(source.c_str(), target.c_str()) == 0) return 0;
    err = errno;
    rmdir(target.c_str());
    return err;
  }
  if (link(source.c_str(), target.c_str()) != 0) return errno;
  unlink(source.c_str());
  return 0;
}

void WriteWhole(const std::string& path, const std::string& text) {
  // O_EXCL makes an existing name, even a link, fail here, so the unlinks below are reached only
  // for a file this call created.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Failed(errno, path);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      close(fd);
      unlink(path.c_str());
      Failed(err, path);
    }
    done += static_cast<std::size_t>(n);
  }
  int err = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    unlink(path.c_str());
    Failed(err, path);
  }
}

// The stamps of every entry of `folder`.
std::set<std::string> StampsIn(const std::string& folder) {
  // A movie, its folder, its metadata and its picture give the same stamp, so one lookup finds a
  // stamp used by any of them: 12345678901234-2.files gives 12345678901234-2.
  std::set<std::string> stamps;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (std::optional<std::string> s = KeptStamp(it->path().filename().string())) stamps.insert(*s);
  return stamps;
}

}  // namespace

std::string StoreFetchedGame(const FetchedGame& game, const std::string& folder, std::string_view stamp,
                             std::string_view extension) {
  if (game.metadata.empty()) {
    // Kept alone; but never beside another movie's metadata or files.
    return StoreWithoutReplacing(game.movie, folder, stamp, extension, [&](const std::string& name) {
      // True refuses the name. One without a stamp is allowed here, but refused for a game with
      // metadata, whose other names are built from the stamp.
      std::optional<std::string> s = KeptStamp(name);
      return s && (Exists(folder + KeptMetadataName(*s)) || Exists(folder + KeptFolderName(*s)) ||
                   Exists(folder + KeptPictureName(*s)));
    });
  }
  // The metadata waits beside the movie, so that it moves as one rename.
  const std::string metadata = game.movie + ".json";
  // Written before the movie moves, so a full disk shows up while nothing has been placed in
  // folder.
  WriteWhole(metadata, game.metadata);
  const std::set<std::string> stamps = StampsIn(folder);
  std::string name;
  try {
    name = StoreWithoutReplacing(game.movie, folder, stamp, extension,
                                 [&](const std::string& n) {
                                   std::optional<std::string> s = KeptStamp(n);
                                   return !s || stamps.count(*s) > 0;
                                 });
  } catch (...) {
    unlink(metadata.c_str());
    throw;
  }
  const std::string own = KeptStamp(name).value_or(name);
  // files tells whether this call moved the folder. When that move failed, an entry at the target
  // may belong to something else and must stay; for the same reason the metadata's target is not
  // removed here.
  auto undo = [&](bool files) {
    if (files) {
      std::error_code ec;
      fs::remove_all(folder + KeptFolderName(own), ec);
    }
    unlink((folder + name).c_str());
    unlink(metadata.c_str());
  };
  bool movedFiles = false;
  if (!game.files.empty()) {
    if (int err = MoveWithoutReplacing(game.files, folder + KeptFolderName(own), true)) {
      undo(false);
      Failed(err, folder + KeptFolderName(own));
    }
    movedFiles = true;
  }
  if (int err = MoveWithoutReplacing(metadata, folder + KeptMetadataName(own), false)) {
    undo(movedFiles);
    Failed(err, folder + KeptMetadataName(own));
  }
  // Flushes the new names themselves to disk. A failure is ignored because the game is already in
  // place.
  if (int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return name;
}

bool StoreKeptPicture(const std::string& folder, std::string_view movieName, const std::string& png) {
  static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
  std::optional<std::string> stamp = IsBareFileName(movieName) ? KeptStamp(movieName) : std::nullopt;
  if (!stamp || png.size() > kKeptPictureMaxBytes || !std::string_view(png).starts_with(kSignature)) return false;
  const std::string picture = KeptPictureName(*stamp);
  std::error_code ec;
  if (picture == movieName || fs::symlink_status(folder + std::string(movieName), ec).type() != fs::file_type::regular)
    return false;
  // A stamp that another movie kept alone shares: its picture would be
  // taken away with either.
  const std::vector<std::string> own = KeptNamesOf(movieName);
  // own holds the picture's name too, so a picture already there passes this loop and is refused
  // by WriteWhole. Beside 12345678901234.swf, an entry 12345678901234.dat refuses the picture,
  // while 12345678901234-2.swf has another stamp and does not.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (KeptStamp(name) == stamp && std::find(own.begin(), own.end(), name) == own.end()) return false;
  }
  if (ec) return false;
  try {
    WriteWhole(folder + picture, png);  // never over anything
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void RemoveKeptGame(const std::string& folder, std::string_view movieName) {
  const std::vector<std::string> names = KeptNamesOf(movieName);
  for (const std::string& name : names) {
    const fs::path path = fs::path(folder) / name;
    // Errors are dropped name by name, so one entry that cannot be removed does not keep the
    // others from going.
    std::error_code ec;
    // A link goes as a link; remove_all never follows one. Only the game's
    // folder of files is a folder: an entry naming one removes no folder.
    const bool folderOfFiles = name == KeptFolderName(KeptStamp(movieName).value_or(""));
    if (fs::symlink_status(path, ec).type() == fs::file_type::directory) {
      if (folderOfFiles && name != movieName) fs::remove_all(path, ec);
    } else {
      fs::remove(path, ec);
    }
  }
}

std::optional<std::string> KeptMovieAddress(const std::string& folder, std::string_view movieName) {
  std::optional<std::string> stamp = IsBareFileName(movieName) ? KeptStamp(movieName) : std::nullopt;
  if (!stamp) return std::nullopt;
  // Far more than any game's metadata; a larger file is no metadata of ours.
  constexpr off_t kMetadataLimit = 64 << 20;
  const std::string path = folder + KeptMetadataName(*stamp);
  // O_NONBLOCK keeps a named pipe from blocking the open. Type and size are then taken from the
  // open descriptor, so they describe the very file that is read.
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMetadataLimit) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = read(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Cutting to done drops the unread zero bytes when the file shrank meanwhile. A file refused
    // above leaves text empty, which is not JSON and so gives no address.
    text.resize(done);
  }
  close(fd);
  std::optional<KeptGame> game = ReadKeptGame(text);
  if (!game || game->movie.empty()) return std::nullopt;
  return game->movie;
}
