/*
 * Writes the favourites and downloaded games into one zip archive and merges such an archive into
 * the user's own lists. Export walks the two lists, gathers each downloaded movie with its
 * metadata and files, checks the totals and then writes. Import runs in phases on one Importer: it
 * sorts the archive's entries, reads the manifest and lists, plans the games, decides what is new,
 * and only then stores movies and saves lists. The phases share maps of entries and a set of the
 * names already claimed, so their order matters. A failure while storing takes the stored games
 * away again.
 */
#include "library/Collection.h"

#include <fcntl.h>
#include <json-glib/json-glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "bundle/BundleFiles.h"
#include "bundle/ZipArchive.h"
#include "library/GameList.h"
#include "library/KeptGame.h"
#include "library/KeptStore.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"
#include "tabs/MovieSaves.h"

namespace fs = std::filesystem;

namespace {

const std::string kMoviesPrefix = std::string(kCollectionMovies) + "/";

std::string Shown(const std::string& path) {
  gchar* shown = g_filename_display_name(path.c_str());
  std::string s = shown;
  g_free(shown);
  return s;
}

// The whole of a regular file (never through a link) of at most `limit`
// bytes; nothing when it is missing, no such file or larger.
std::optional<std::string> ReadSmall(const std::string& path, std::uint64_t limit) {
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st;
  // O_NONBLOCK above kept the open from waiting on a FIFO; here anything but a regular file is
  // turned away, and a size over the limit ends it before any read.
  if (!fd || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit)
    return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checked again while reading, since the file may have grown after its size was taken.
    if (text.size() > limit) return std::nullopt;
  }
  return text;
}

// The game's metadata with the player's saves of its movie as they are now
// over those kept at its download; nothing when it is not ours.
std::optional<std::string> MetadataWithSaves(const std::string& text, const std::map<std::string, std::string>& saves) {
  std::optional<KeptGame> game = ReadKeptGame(text);
  if (!game) return std::nullopt;
  // Saves belonging to other movies are passed over, and a save kept at download stays unless the
  // player has one under the same key.
  for (const auto& [key, value] : saves)
    if (IsSaveKeyOf(game->movie, key)) game->saves[key] = value;
  return WriteKeptGame(*game);
}

std::string Manifest(std::size_t favourites, std::size_t games) {
  // Two favourites and three games give {"version": 1, "favourites": 2, "games": 3}. The import
  // checks the version and does not compare the counts.
  return "{\"version\": 1, \"favourites\": " + std::to_string(favourites) + ", \"games\": " + std::to_string(games) +
         "}\n";
}

[[noreturn]] void TooLarge(const std::string& what) {
  throw std::system_error(EFBIG, std::generic_category(), "Cannot write the collection: " + what);
}

}  // namespace

CollectionExport ExportCollection(const std::string& dataRoot, const std::string& target,
                                  const std::map<std::string, std::string>& saves) {
  const std::string flash = dataRoot + "Flash/";
  CollectionExport result;
  std::vector<ZipItem> items;
  std::set<std::string> held;
  std::uint64_t bytes = 0;
  // Takes each archive name once. Two list entries naming the same movie thus share one file in
  // the archive, though both are counted as games.
  auto hold = [&](ZipItem item) {
    if (!held.insert(item.name).second) return;
    bytes += item.path.empty() ? item.text.size() : item.size;
    items.push_back(std::move(item));
  };

  // The favourites contribute just their list file and a count; the downloaded games bring their
  // files too.
  for (std::string_view listName : {kFavoritesList, kLocalList}) {
    const std::string path = dataRoot + ListFileName(listName);
    // A list that is not there travels as none.
    if (!ListFileExists(path)) continue;
    TGameList list = TGameList::Load(path);
    std::optional<ZipItem> listItem = ZipFileItem(ListFileName(listName), path);
    if (!listItem) throw std::runtime_error("Cannot read the list " + path);
    // The same bound is applied to a list on import, so a larger one is stopped here rather than
    // when it is read back.
    if (listItem->size > kCollectionMaxListBytes) TooLarge(path + " is larger than 64 MiB");
    hold(std::move(*listItem));
    for (std::size_t i = 0; i < list.Count(); ++i) {
      std::string title, movie;
      try {
        title = list.Title(i);
        movie = list.Address(i);
      } catch (const EGameListStop&) {
        continue;  // not an entry (a comment), as the side page skips it
      }
      if (listName == kFavoritesList) {
        ++result.favourites;
        continue;
      }
      std::optional<ZipItem> movieItem;
      // An address that is more than a bare name, such as a web address or a path, is not looked
      // up in the movies folder; its title is reported as incomplete.
      if (IsBareFileName(movie)) movieItem = ZipFileItem(kMoviesPrefix + movie, flash + movie);
      if (!movieItem) {
        result.incomplete.push_back(title);
        continue;
      }
      ++result.games;
      hold(std::move(*movieItem));
      const std::optional<std::string> stamp = KeptStamp(movie);
      // A movie whose name carries no stamp has no metadata to look for, so it travels alone.
      if (!stamp) continue;
      // The metadata, and the files it names: nothing else of the folder.
      const std::string metadataName = KeptMetadataName(*stamp);
      std::optional<std::string> text = ReadSmall(flash + metadataName, kCollectionMaxMetadataBytes);
      std::optional<KeptGame> game = text ? ReadKeptGame(*text) : std::nullopt;
      // Missing, oversized or unreadable metadata does not stop the export: the movie, already
      // held, goes without it.
      if (!game) continue;
      std::optional<std::string> withSaves = MetadataWithSaves(*text, saves);
      hold(ZipTextItem(kMoviesPrefix + metadataName, withSaves ? *withSaves : *text));
      for (const KeptFile& file : game->files) {
        const std::string name = KeptFolderName(*stamp) + "/" + file.name;
        if (std::optional<ZipItem> fileItem = ZipFileItem(kMoviesPrefix + name, flash + name))
          hold(std::move(*fileItem));
      }
    }
  }
  // The folders' own entries count too.
  if (items.size() + held.size() + 1 > kCollectionMaxEntries) TooLarge("it would hold more than 200,000 files");
  if (bytes > kCollectionMaxBytes) TooLarge("it would be larger than 64 GiB");
  // The manifest can be made only now, when both counts are final, yet it goes in front of the
  // other items.
  items.insert(items.begin(), ZipTextItem(std::string(kCollectionManifest), Manifest(result.favourites, result.games)));
  WriteZipArchive(target, items);
  return result;
}

namespace {

// What the import has stored so far; taken away again unless it is kept.
class StoredGames {
 public:
  explicit StoredGames(std::string flash) : flash_(std::move(flash)) {}
  ~StoredGames() {
    // Keep is called after the lists are saved, so an exception before that point leaves no stored
    // movie without an entry.
    if (!kept_)
      for (const std::string& name : names_) RemoveKeptGame(flash_, name);
  }
  void Add(std::string name) { names_.push_back(std::move(name)); }
  void Keep() { kept_ = true; }

 private:
  std::string flash_;
  std::vector<std::string> names_;
  bool kept_ = false;
};

// A hidden folder of the movies folder, the kind the start-up clean-up
// removes, for what is unpacked before it is stored.
class Staging {
 public:
  explicit Staging(const std::string& flash) {
    std::string pattern = flash + std::string(kDownloadFolderPrefix) + "XXXXXX";
    if (!mkdtemp(pattern.data())) ThrowErrno(errno, "Cannot unpack the collection into " + flash);
    path_ = pattern + "/";
  }
  ~Staging() {
    std::error_code ec;
    fs::remove_all(path_, ec);  // never follows a link
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One downloaded game to add.
struct GamePlan {
  std::string title;
  // Null when the list names a movie the archive does not hold. This and the pointers in `files`
  // refer to entries of the opened zip and are valid as long as it is.
  const ArchiveEntry* movie = nullptr;
  std::string metadata;                    // its text; empty: kept alone
  std::vector<const ArchiveEntry*> files;  // in <stamp>.files/
  std::string stamp, extension;            // what its stored name is made from
};

// The stamp and extension a movie's name is stored again under: a
// download's own stamp (without the number that made it free where it came
// from) and what follows it; for another name its part before the last dot.
std::pair<std::string, std::string> StampOf(const std::string& movie) {
  // The remainder starts after the whole stamp, its number included, while the first half is cut
  // at 14 characters, so the number ends up in neither.
  if (std::optional<std::string> stamp = KeptStamp(movie)) return {stamp->substr(0, 14), movie.substr(stamp->size())};
  std::size_t dot = movie.rfind('.');
  // "song.v2.swf" splits into "song.v2" and ".swf". A name whose only dot comes first, such as
  // ".swf", is kept whole with no extension.
  if (dot == std::string::npos || dot == 0) return {movie, ""};
  return {movie.substr(0, dot), movie.substr(dot)};
}

class Importer {
 public:
  Importer(const std::string& archive, const std::string& dataRoot)
      : shown_(Shown(archive)), root_(dataRoot), flash_(dataRoot + "Flash/") {
    ZipBounds bounds;
    bounds.maxEntries = kCollectionMaxEntries;
    // The archive file may exceed the bound on its content by the room of two lists and 64 MiB;
    // Classify holds the unpacked total to the content bound separately.
    bounds.maxArchiveBytes = kCollectionMaxBytes + 2 * kCollectionMaxListBytes + (64u << 20);
    bounds.entriesText = "200,000 entries";
    bounds.bytesText = "a collection can be (64 GiB)";
    zip_ = std::make_unique<CheckedZip>(CheckedZip::Open(archive, shown_, bounds));
  }

  CollectionImport Run() {
    // Classify fills the maps the later steps look entries up in, and PlanGames must come before
    // CheckEveryMovieEntryIsUsed because it marks what the games claim.
    Classify();
    ReadManifest();
    Staging staging(flash_);
    std::optional<TGameList> favourites = ArchiveList(kFavoritesList, staging);
    std::optional<TGameList> local = ArchiveList(kLocalList, staging);
    std::vector<GamePlan> games = PlanGames(local);
    CheckEveryMovieEntryIsUsed();

    // These copies take the additions in memory; the files on disk stay as they are until
    // SaveLists.
    TGameList ownFavourites = OwnList(kFavoritesList), ownLocal = OwnList(kLocalList);
    CollectionImport result;
    std::set<std::string> titles, addresses;
    if (favourites) {
      for (std::size_t i = 0; i < favourites->Count(); ++i) {
        std::string title, address;
        try {
          title = favourites->Title(i);
          address = favourites->Address(i);
        } catch (const EGameListStop&) {
          continue;
        }
        // A favourite counts as present when its title or its address is already known, from the
        // user's list or from earlier in the archive. The same address under a second title is
        // therefore not added twice.
        if (Has(ownFavourites, title, &address) || !titles.insert(title).second || !addresses.insert(address).second) {
          result.present.push_back(title);
          continue;
        }
        Storable(ownFavourites, title, address, kFavoritesList);
        ownFavourites.Append(title, address);
        result.favourites.push_back(title);
      }
    }
    std::vector<const GamePlan*> adding;
    // The set is reused for the games, so a title among the favourites does not block a downloaded
    // game of that title.
    titles.clear();
    for (const GamePlan& g : games) {
      if (!g.movie) {
        result.incomplete.push_back(g.title);
        continue;
      }
      // Games are compared by title alone: the stored movie gets a name of its own here, so the
      // archive's address says nothing about a duplicate.
      if (Has(ownLocal, g.title, nullptr) || !titles.insert(g.title).second) {
        result.present.push_back(g.title);
        continue;
      }
      // The final name is known only once the game is stored, so the entry is checked with the
      // name numbered 0.
      Storable(ownLocal, g.title, NumberedFileName(g.stamp, g.extension, 0), kLocalList);
      // The pointer stays valid because `games` is not changed after planning.
      adding.push_back(&g);
    }

    // Everything has been judged: from here on only writing can fail, and
    // whatever was stored goes again then.
    StoredGames stored(flash_);
    for (std::size_t i = 0; i < adding.size(); ++i) {
      const GamePlan& g = *adding[i];
      // Each game unpacks into its own folder, g0, g1 and so on, because they all use the names
      // "movie" and "files" inside it.
      const std::string dir = staging.Path() + "g" + std::to_string(i) + "/";
      if (mkdir(dir.c_str(), 0700) != 0) ThrowErrno(errno, "Cannot unpack the collection into " + dir);
      FetchedGame fetched{dir + "movie", "", g.metadata};
      Extract(*g.movie, fetched.movie);
      if (!g.files.empty()) {
        fetched.files = dir + "files";
        if (mkdir(fetched.files.c_str(), 0755) != 0) ThrowErrno(errno, "Cannot unpack the collection into " + dir);
        for (const ArchiveEntry* f : g.files) Extract(*f, fetched.files + "/" + BaseOf(f->name));
      }
      std::string name = StoreFetchedGame(fetched, flash_, g.stamp, g.extension);
      // Recorded directly after storing, so a failure in any later game or in saving the lists
      // removes this one as well.
      stored.Add(name);
      ownLocal.Append(g.title, name);
      result.games.push_back(g.title);
    }
    SaveLists(result, ownLocal, ownFavourites);
    stored.Keep();
    return result;
  }

 private:
  [[noreturn]] void Refuse(const std::string& entry, std::string reason) const {
    throw BundleRefused(shown_, BundleShown(entry), std::move(reason));
  }

  // Every entry is one of a collection's, in its place, and the bounds hold.
  void Classify() {
    // Paths are collected across all entries so that one clashing with an earlier one is refused
    // before anything is unpacked.
    BundlePathSet paths;
    std::uint64_t total = 0;
    for (const ArchiveEntry& e : zip_->Entries()) {
      if (std::string fault = BundlePathFault(e.name); !fault.empty()) Refuse(e.name, fault);
      if (std::string clash = e.folder ? paths.AddFolder(e.name) : paths.AddFile(e.name); !clash.empty())
        Refuse(e.name, clash);
      // `total` stays within the maximum, so the subtraction cannot wrap, whereas adding a huge
      // declared size to `total` could overflow and slip under the bound.
      if (e.size > kCollectionMaxBytes - total) Refuse(e.name, "brings the collection past 64 GiB");
      total += e.size;
      const std::string& n = e.name;
      // A folder bearing the name of the manifest or of a list does not match here and falls
      // through to the refusal at the end.
      if (!e.folder &&
          (n == kCollectionManifest || n == ListFileName(kFavoritesList) || n == ListFileName(kLocalList))) {
        top_[n] = &e;
        continue;
      }
      if (e.folder && n == kCollectionMovies) continue;
      if (n.compare(0, kMoviesPrefix.size(), kMoviesPrefix) == 0) {
        // Keys leave out the folder prefix: "Flash/game.swf" is filed as "game.swf", and a game's
        // further file as its stamp folder, a slash and its name.
        const std::string rest = n.substr(kMoviesPrefix.size());
        const std::size_t slash = rest.find('/');
        if (slash == std::string::npos) {
          if (e.folder && IsFolderOfFiles(rest)) continue;
          if (!e.folder && IsBareFileName(rest)) {
            movies_[rest] = &e;
            continue;
          }
        } else if (!e.folder && IsFolderOfFiles(rest.substr(0, slash)) && IsKeptFileName(rest.substr(slash + 1))) {
          movies_[rest] = &e;
          continue;
        }
      }
      Refuse(n, "is no part of an Orvix collection (it holds orvix-collection.json, the two lists and Flash/)");
    }
  }

  static bool IsFolderOfFiles(const std::string& name) {
    constexpr std::string_view kSuffix = ".files";
    // The strict length test refuses a folder called just ".files", which has no stamp before the
    // suffix.
    return name.size() > kSuffix.size() && name.ends_with(kSuffix) &&
           IsKeptStamp(std::string_view(name).substr(0, name.size() - kSuffix.size()));
  }

  std::string ReadEntry(const ArchiveEntry& e, std::uint64_t limit, const std::string& bound) const {
    // The declared size is judged first, so an oversized entry is refused before any of it is
    // gathered in memory.
    if (e.size > limit) Refuse(e.name, "is larger than " + bound);
    std::string text;
    zip_->Read(e, [&](const char* data, std::size_t n) { text.append(data, n); });
    return text;
  }

  void ReadManifest() {
    const std::string name(kCollectionManifest);
    auto it = top_.find(name);
    if (it == top_.end()) Refuse(name, "is missing: the file is no Orvix collection");
    const std::string text = ReadEntry(*it->second, kCollectionMaxManifestBytes, "1 MiB");
    // Nothing deep: json-glib's parser recurses once per level.
    if (std::count(text.begin(), text.end(), '{') + std::count(text.begin(), text.end(), '[') > 8)
      Refuse(name, "is not the manifest of an Orvix collection");
    std::unique_ptr<JsonParser, decltype(&g_object_unref)> parser(json_parser_new(), g_object_unref);
    // The root belongs to the parser, so it is used only while the parser lives. Invalid UTF-8,
    // broken JSON, a root that is no object and an absent version each leave a null that ends in
    // the same refusal.
    JsonNode* root = nullptr;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) &&
        json_parser_load_from_data(parser.get(), text.data(), static_cast<gssize>(text.size()), nullptr))
      root = json_parser_get_root(parser.get());
    JsonObject* object = root && JSON_NODE_HOLDS_OBJECT(root) ? json_node_get_object(root) : nullptr;
    JsonNode* version = object ? json_object_get_member(object, "version") : nullptr;
    // Only a JSON integer is accepted: "1" as a string or 1.0 as a fraction is refused before the
    // value is compared.
    if (!version || !JSON_NODE_HOLDS_VALUE(version) || json_node_get_value_type(version) != G_TYPE_INT64)
      Refuse(name, "is not the manifest of an Orvix collection");
    if (json_node_get_int(version) != 1)
      Refuse(name, "is of version " + std::to_string(json_node_get_int(version)) + ", which this Orvix cannot read");
  }

  // The collection's copy of a list, read by the one reader of lists.
  std::optional<TGameList> ArchiveList(std::string_view listName, const Staging& staging) {
    auto it = top_.find(ListFileName(listName));
    if (it == top_.end()) return std::nullopt;
    const std::string path = staging.Path() + ListFileName(listName);
    if (it->second->size > kCollectionMaxListBytes) Refuse(it->second->name, "is larger than 64 MiB");
    // The list is unpacked to disk first because TGameList loads from a path.
    Extract(*it->second, path);
    try {
      return TGameList::Load(path);
    } catch (const EGameListOpen&) {
      Refuse(it->second->name, "is not a list Orvix can read");
    }
  }

  std::vector<GamePlan> PlanGames(const std::optional<TGameList>& local) {
    std::vector<GamePlan> games;
    if (!local) return games;
    for (std::size_t i = 0; i < local->Count(); ++i) {
      GamePlan g;
      std::string movie;
      try {
        g.title = local->Title(i);
        movie = local->Address(i);
      } catch (const EGameListStop&) {
        continue;
      }
      // Asking for a bare name keeps a list entry from claiming a file inside some game's folder
      // as its movie, since those are filed in the same map.
      auto found = IsBareFileName(movie) ? movies_.find(movie) : movies_.end();
      if (found == movies_.end() || found->second->folder) {
        // Planned all the same, so that Run can report the title as incomplete instead of dropping
        // it silently.
        games.push_back(std::move(g));  // listed without its movie
        continue;
      }
      used_.insert(movie);
      g.movie = found->second;
      std::tie(g.stamp, g.extension) = StampOf(movie);
      // Other names have no metadata to find: their movie is planned alone.
      if (std::optional<std::string> stamp = KeptStamp(movie)) PlanKept(g, *stamp);
      games.push_back(std::move(g));
    }
    return games;
  }

  // The metadata and files of the game of `stamp`: sound metadata, and
  // exactly the files it names.
  void PlanKept(GamePlan& g, const std::string& stamp) {
    const std::string metadataName = KeptMetadataName(stamp);
    auto meta = movies_.find(metadataName);
    // Without metadata the movie is kept alone; entries in its files folder then stay unclaimed
    // and are refused by CheckEveryMovieEntryIsUsed.
    if (meta == movies_.end()) return;
    used_.insert(metadataName);
    g.metadata = ReadEntry(*meta->second, kCollectionMaxMetadataBytes, "64 MiB");
    std::optional<KeptGame> game = ReadKeptGame(g.metadata);
    if (!game) Refuse(meta->second->name, "is not the metadata of a downloaded game");
    std::uint64_t bytes = g.movie->size;
    for (const KeptFile& f : game->files) {
      const std::string name = KeptFolderName(stamp) + "/" + f.name;
      auto file = movies_.find(name);
      if (file == movies_.end())
        Refuse(meta->second->name, "names the file " + BundleShown(name) + ", which the collection does not hold");
      // The recorded size must equal the archive's, so adding the recorded sizes below also
      // measures what will be unpacked.
      if (file->second->size != f.size) Refuse(file->second->name, "is not of the size its game's metadata records");
      // The sum starts with the movie and is tested after each file: a movie of 1,536 MiB and a
      // file of 600 MiB make 2,136 MiB, over the 2,048 allowed, and that file is named in the
      // refusal.
      if ((bytes += f.size) > kKeptMaxBytes) Refuse(file->second->name, "brings its game past 2 GiB");
      used_.insert(name);
      g.files.push_back(file->second);
    }
  }

  void CheckEveryMovieEntryIsUsed() const {
    // Stray movies, metadata without a listed movie and files no metadata names all remain
    // unmarked and are caught here.
    for (const auto& [name, entry] : movies_)
      if (!used_.count(name)) Refuse(entry->name, "belongs to no downloaded game of the collection's gamelocal.xml");
  }

  TGameList OwnList(std::string_view listName) const {
    const std::string path = root_ + ListFileName(listName);
    try {
      return TGameList::Load(path);
    } catch (const EGameListOpen& e) {
      // Trouble with the user's own list is an ordinary error, not a refusal, which would blame
      // the archive.
      throw std::runtime_error("Cannot read the list " + path + ": " + e.what());
    }
  }

  static bool Has(const TGameList& list, const std::string& title, const std::string* address) {
    try {
      // A null address compares titles alone, as for downloaded games; favourites pass theirs.
      return list.FindTitle(title) || (address && list.FindAddress(*address));
    } catch (const EGameListStop& e) {
      throw std::runtime_error("Cannot read the list " + list.Path() + ": " + e.what());
    }
  }

  void Storable(const TGameList& list, const std::string& title, const std::string& address,
                std::string_view listName) const {
    try {
      // Run calls this before each Append and before any movie is stored, so an entry the list
      // rejects ends the import with nothing to undo.
      list.CheckStorable(title, address);
    } catch (const EGameListStop&) {
      Refuse(ListFileName(listName), "holds the entry " + BundleShown(title) + ", which a list cannot hold");
    }
  }

  void Extract(const ArchiveEntry& e, const std::string& path) const {
    // O_EXCL makes unpacking onto an existing file fail instead of replacing it.
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd) ThrowErrno(errno, "Cannot unpack " + path);
    zip_->Read(e, [&](const char* data, std::size_t n) {
      if (!WriteAll(fd.get(), data, n)) ThrowErrno(errno, "Cannot unpack " + path);
    });
    // Errors that appear only when data reaches the disk are caught here, before the file is
    // loaded or stored.
    if (fsync(fd.get()) != 0) ThrowErrno(errno, "Cannot unpack " + path);
  }

  // The downloaded games' list first: its entries name the stored movies. A
  // failure of the second puts the first back as it was.
  void SaveLists(const CollectionImport& result, const TGameList& local, const TGameList& favourites) const {
    std::optional<TGameList> localBefore;
    try {
      if (!result.games.empty()) {
        // Read from disk again because `local` already holds the additions; this copy is what a
        // rollback writes back.
        localBefore = OwnList(kLocalList);
        local.Save();
      }
      // A list that gained nothing is not rewritten.
      if (!result.favourites.empty()) favourites.Save();
    } catch (const EGameListStop& e) {
      if (localBefore && !result.favourites.empty()) {
        try {
          localBefore->Save();
        } catch (const EGameListStop&) {
        }
      }
      // This exception leaves Run before Keep is called, so the stored movies are removed along
      // with the failed list change.
      throw std::system_error(EIO, std::generic_category(), e.what());
    }
  }

  std::string shown_, root_, flash_;
  std::unique_ptr<CheckedZip> zip_;
  std::map<std::string, const ArchiveEntry*> top_;     // the manifest and the lists
  std::map<std::string, const ArchiveEntry*> movies_;  // the files of Flash/, by their name there
  std::set<std::string> used_;                         // those a game of the list owns
};

}  // namespace

CollectionImport ImportCollection(const std::string& archive, const std::string& dataRoot) {
  // The temporary Importer lives until Run returns, which keeps the zip and the entry pointers of
  // the plans valid throughout.
  return Importer(archive, dataRoot).Run();
}
