/*
 * Opens files of the movies folder through directory descriptors and keeps an extract of each
 * metadata file it has parsed, keyed by name. Get opens the file anew and compares its identity,
 * size and time with the kept entry; only a mismatch, or types not yet collected, leads to Parse.
 * Read parses every time, because the cache does not hold the whole tree, and refreshes the entry
 * as it does so. The cache has no lock of its own, so calls on one object must not overlap.
 */
#include "platform/MoviesFolder.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "library/KeptGame.h"

namespace {

// Counts calls of Parse, also those whose file could not be read or understood.
std::atomic<std::size_t> parses{0};

// Far more than any game's metadata; a larger file is no metadata of ours.
constexpr gint64 kMetadataLimit = 64 << 20;

// Opens `name` inside the folder `dir` refers to; `follow` says whether a
// link may be followed. Without blocking (a FIFO) and judged on what was
// opened: anything but a regular file gives nothing.
OpenedFile OpenRegularAt(int dir, const std::string& name, bool follow) {
  // O_NOFOLLOW covers only the last part of a name, which is why OpenInMovies enters the folders
  // before it one at a time.
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return {};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {};
  }
  OpenedFile f;
  f.stream = GObjectPtr<GInputStream>::Adopt(g_unix_input_stream_new(fd, TRUE));
  f.size = static_cast<gint64>(st.st_size);
  f.device = st.st_dev;
  f.inode = st.st_ino;
  // Whole nanoseconds: 2 s and 5 ns become 2000000005, so two writes within one second can still
  // be told apart.
  f.modified = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return f;
}

// Reads at most the size seen at opening; a file that has shrunk since gives a shorter text. This
// uses up the stream, so it works once for each OpenedFile.
std::optional<std::string> ReadAll(const OpenedFile& f, gint64 limit) {
  if (f.size > limit) return std::nullopt;
  std::string text(static_cast<std::size_t>(f.size), '\0');
  gsize read = 0;
  if (!g_input_stream_read_all(f.stream.get(), text.data(), text.size(), &read, nullptr, nullptr))
    return std::nullopt;
  text.resize(read);
  return text;
}

}  // namespace

OpenedFile OpenRegularFile(const std::string& path) { return OpenRegularAt(AT_FDCWD, path, true); }

OpenedFile OpenInMovies(const std::string& flash, const std::string& relative) {
  int dir = open(flash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string_view rest = relative;
  // For "a/b.swf" this enters "a" relative to the movies folder and leaves "b.swf" for the final
  // open. A failed step makes dir negative, which ends the loop with nothing left open.
  for (auto slash = rest.find('/'); dir >= 0 && slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string part(rest.substr(0, slash));
    int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    dir = next;
    rest.remove_prefix(slash + 1);
  }
  if (dir < 0) return {};
  OpenedFile opened = OpenRegularAt(dir, std::string(rest), false);
  close(dir);
  return opened;
}

// The pointer leads into known_, whose elements keep their address when others are added. It holds
// until this name is erased; a new parse of the name changes what it points to.
const KnownMetadata* KeptMetadataCache::Get(const std::string& name, bool withTypes) {
  OpenedFile file = OpenInMovies(flash_, name);
  if (!file) {
    known_.erase(name);
    return nullptr;
  }
  auto it = known_.find(name);
  // An entry without types serves only callers that do not ask for them; one with types serves
  // both.
  if (it != known_.end() && it->second.device == file.device && it->second.inode == file.inode &&
      it->second.size == file.size && it->second.modified == file.modified &&
      (it->second.metadata.typed || !withTypes))
    return &it->second.metadata;
  return Parse(name, file, withTypes, nullptr);
}

std::optional<KeptMetadataCache::Whole> KeptMetadataCache::Read(const std::string& name) {
  OpenedFile file = OpenInMovies(flash_, name);
  if (!file) {
    known_.erase(name);
    return std::nullopt;
  }
  std::optional<Whole> whole;
  Parse(name, file, true, &whole);
  return whole;
}

const KnownMetadata* KeptMetadataCache::Parse(const std::string& name, const OpenedFile& file, bool withTypes,
                                              std::optional<Whole>* whole) {
  // These facts were taken at opening, before the read, so a change made during the read shows up
  // as a mismatch at the next Get.
  Entry e{file.device, file.inode, file.size, file.modified, {}};
  std::optional<std::string> text = ReadAll(file, kMetadataLimit);
  ++parses;
  std::optional<KeptMetadataTree> tree = text ? ParseKeptMetadata(*text) : std::nullopt;
  std::optional<KeptGame> game = tree ? ReadKeptGame(*tree) : std::nullopt;
  if (game) {
    e.metadata.sound = true;
    e.metadata.movie = game->movie;
    e.metadata.saves = game->saves;
    if (withTypes) {
      for (const KeptFile& f : game->files) e.metadata.types.emplace(f.name, f.type);
      e.metadata.typed = true;
    }
  } else {
    // Being marked as typed lets an unusable file be kept too; otherwise each request for types
    // would parse it again.
    e.metadata.typed = true;  // nothing to find in it
  }
  // Moved from only here, after the extract has copied what it needs.
  if (whole && game) *whole = Whole{std::move(*tree), std::move(*game)};
  return &(known_[name] = std::move(e)).metadata;
}

// The names are gathered first, so the folder is no longer being listed when files are parsed and
// `each` runs. A folder that cannot be opened gives no calls.
void KeptMetadataCache::ForEachKept(const std::function<void(const std::string&, const KnownMetadata&)>& each) {
  std::error_code error;
  std::vector<std::string> stamps;
  for (const auto& entry : std::filesystem::directory_iterator(flash_, error)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kJson = ".json";
    if (name.ends_with(kJson) && IsKeptStamp(std::string_view(name).substr(0, name.size() - kJson.size())))
      stamps.push_back(name.substr(0, name.size() - kJson.size()));
  }
  for (const std::string& stamp : stamps)
    if (const KnownMetadata* known = Get(KeptMetadataName(stamp), false)) each(stamp, *known);
}

std::size_t KeptMetadataParses() { return parses; }
