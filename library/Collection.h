#pragma once
// The whole collection in one file, to move it to another program folder or
// machine: both lists and every downloaded game with its files and metadata
// (its saves travel in the metadata), as a zip archive of Orvix's own:
//   orvix-collection.json              {"version": 1}
//   gamefavorites.xml, gamelocal.xml   the two lists as they are
//   Flash/<movie>                      each downloaded game's movie
//   Flash/<stamp>.json                 its metadata
//   Flash/<stamp>.files/<name>         its further files
// Importing adds what is not there yet and never replaces or loses anything:
// an entry whose title the list holds already stays as it is there (a
// favourite also when its address is there), and a game whose stamp is taken
// is stored under the next free one. A collection is outside input: it is
// checked whole before anything is written, and nothing is ever written but
// in Flash/ and the two lists.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kCollectionManifest = "orvix-collection.json";
inline constexpr std::string_view kCollectionMovies = "Flash";
// Bounds of a collection: its entries, its bytes in all, a list, a game's
// metadata, the manifest.
inline constexpr std::size_t kCollectionMaxEntries = 200000;
inline constexpr std::uint64_t kCollectionMaxBytes = std::uint64_t{64} << 30;
inline constexpr std::uint64_t kCollectionMaxListBytes = 64u << 20;
inline constexpr std::uint64_t kCollectionMaxMetadataBytes = 64u << 20;
inline constexpr std::uint64_t kCollectionMaxManifestBytes = 1u << 20;

struct CollectionExport {
  std::size_t favourites = 0, games = 0;
  // Downloaded games whose movie is not in the movies folder: listed, not
  // held.
  std::vector<std::string> incomplete;
};

// Writes the collection of the data root `dataRoot` (with its trailing '/')
// to the new file `target` (never replacing one). `saves` are the player's
// saves as they are now (its localStorage): each game's own ones go into its
// metadata over those kept at its download. Throws std::system_error when it
// cannot be written (nothing is left behind), std::runtime_error when a list
// cannot be read.
CollectionExport ExportCollection(const std::string& dataRoot, const std::string& target,
                                  const std::map<std::string, std::string>& saves = {});

struct CollectionImport {
  std::vector<std::string> favourites, games;  // the titles added
  std::vector<std::string> present;            // titles there already, left as they are
  std::vector<std::string> incomplete;         // downloaded games the collection holds no movie of
  bool Added() const { return !favourites.empty() || !games.empty(); }
};

// Brings the collection `archive` into the data root `dataRoot`. Throws
// BundleRefused (naming the archive, the entry and the reason) for a file
// that is no sound collection, std::system_error when it cannot be stored,
// std::runtime_error when a list of the data root cannot be read; in every
// case nothing has changed.
CollectionImport ImportCollection(const std::string& archive, const std::string& dataRoot);
