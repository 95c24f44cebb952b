/*
 * Gathers what the bundle writer needs for one downloaded game. The movie's name yields a stamp,
 * the stamp names the metadata file, and the parsed metadata fills in the addresses, files and
 * saves. If any of these steps fails, the game goes out with its title and movie path alone.
 */
#include "library/KeptBundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "bundle/BundleFiles.h"
#include "library/KeptGame.h"
#include "tabs/MovieSaves.h"

namespace {

// Far more than any game's metadata; a larger file is no metadata of ours.
constexpr off_t kMetadataLimit = 64 << 20;

std::optional<KeptGame> ReadMetadata(const std::string& path) {
  // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps a FIFO there from
  // blocking the open. The type and size are then taken from the open descriptor, so they describe
  // the very file that is read.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMetadataLimit) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = pread(fd.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // An end of file before the expected size means the file shrank meanwhile; half a text is not
    // parsed.
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return ReadKeptGame(text);
}

// Without a base of its own a movie's relative addresses were its page's
// folder, as the player page gives it offline.
std::string PageFolder(const std::string& page) {
  if (!IsKeepableAddress(page)) return "";
  const std::string bare = page.substr(0, page.find_first_of("?#"));
  const std::size_t host = bare.find("://") + 3, slash = bare.rfind('/');
  return slash == std::string::npos || slash < host ? bare + "/" : bare.substr(0, slash + 1);
}

}  // namespace

BundleGame KeptBundleGame(const std::string& flashFolder, const std::string& title, const std::string& movieName,
                          const std::map<std::string, std::string>& playerSaves) {
  BundleGame game;
  game.title = title;
  game.moviePath = flashFolder + movieName;
  const std::optional<std::string> stamp = KeptStamp(movieName);
  const std::optional<KeptGame> kept = stamp ? ReadMetadata(flashFolder + KeptMetadataName(*stamp)) : std::nullopt;
  if (!kept) return game;
  game.movieUrl = kept->movie;
  game.flashVars = kept->flashVars;
  game.base = kept->base.empty() ? PageFolder(kept->page) : kept->base;
  for (const KeptFile& f : kept->files)
    game.files.push_back({f.url, flashFolder + KeptFolderName(*stamp) + "/" + f.name});
  game.saves = kept->saves;
  for (const auto& [key, value] : playerSaves)
    if (IsSaveKeyOf(kept->movie, key)) game.saves[key] = value;
  return game;
}
