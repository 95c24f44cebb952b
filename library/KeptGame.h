#pragma once
// What a downloaded game keeps beside its movie, apart from any window:
//   <stamp>.swf     the movie (named by LibraryRules, as ever)
//   <stamp>.files/  the further files its movie loaded, flat, each under
//                   KeptFileName(index, address)
//   <stamp>.json    the metadata: addresses, FlashVars, base, files, saves
//   <stamp>.png     a picture of the movie as it showed when it was kept
// The names come from the stamp alone; nothing the metadata says is ever
// used as a path.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

typedef struct _JsonNode JsonNode;

inline constexpr std::size_t kKeptMaxFiles = 2000;
inline constexpr std::uint64_t kKeptMaxBytes = std::uint64_t{2} << 30;  // movie and files together
inline constexpr std::size_t kKeptMaxAddress = 2048;
// The part of a stored file name taken from its address.
inline constexpr std::size_t kKeptMaxSegment = 80;

// An absolute http or https address of at most kKeptMaxAddress characters,
// with a host, and without spaces or control characters.
bool IsKeepableAddress(std::string_view url);

// The stored name of the index-th further file (0-based): four digits of
// the index, "-", and the address's last path segment (decoded once) with
// every byte outside [A-Za-z0-9._-] made "_", leading and trailing dots
// dropped, cut to kKeptMaxSegment bytes, a device name (CON, NUL, COM1...)
// prefixed by "_", "file" when nothing is left.
std::string KeptFileName(std::size_t index, std::string_view address);
// Exactly the names KeptFileName can make.
bool IsKeptFileName(std::string_view name);

// The stamp of a stored movie name: its 14 leading digits, with "-<n>" when
// it was numbered, followed by the end or by "."; nothing for any other
// name (a hand-written list entry).
std::optional<std::string> KeptStamp(std::string_view movieName);
// A stamp as KeptStamp gives one.
bool IsKeptStamp(std::string_view stamp);
std::string KeptMetadataName(std::string_view stamp);  // "<stamp>.json"
std::string KeptFolderName(std::string_view stamp);    // "<stamp>.files"
std::string KeptPictureName(std::string_view stamp);   // "<stamp>.png"

// The names in the movies folder that belong to the list entry `movieName`
// and go with it: the movie, and for a stamped name its folder of files, its
// metadata and its picture. Nothing for a name that is not a bare file name.
std::vector<std::string> KeptNamesOf(std::string_view movieName);

// A kept game's picture: a PNG of at most this many pixels on its long side
// and of at most this many bytes.
inline constexpr int kKeptPictureSide = 96;
inline constexpr std::size_t kKeptPictureMaxBytes = 1 << 20;

// Where the picture is cut from a snapshot of the view and how large it is
// made: the movie's rectangle (x, y, width, height in the page's pixels, of
// a viewport of viewWidth x viewHeight) in the snapshot's pixels
// (snapshotWidth x snapshotHeight, the same viewport), clipped to it; and
// that part scaled to fit kKeptPictureSide, never up. Nothing when too
// little of the movie shows (less than 8 pixels either way) or the numbers
// make no sense.
struct PictureCut {
  int x = 0, y = 0, width = 0, height = 0;  // in the snapshot
  int pictureWidth = 0, pictureHeight = 0;
  bool operator==(const PictureCut&) const = default;
};
std::optional<PictureCut> CutPicture(double x, double y, double width, double height, double viewWidth,
                                     double viewHeight, int snapshotWidth, int snapshotHeight);

struct KeptFile {
  std::string url;   // the original address
  std::string name;  // in <stamp>.files/
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  std::string type;    // the Content-Type the server sent, or empty
  bool operator==(const KeptFile&) const = default;
};

struct KeptGame {
  std::string page;       // the game page's address
  std::string movie;      // the movie's original address
  std::string base;       // the base address the page gave, or empty
  std::string flashVars;  // "a=1&b=2", or empty
  std::vector<KeptFile> files;
  std::map<std::string, std::string> saves;  // localStorage key -> value
  bool operator==(const KeptGame&) const = default;
};

// The further files a download fetches from those a tab recorded: keepable
// addresses only, each once, not the movie itself, in their order. More than
// kKeptMaxFiles of them is too many (`tooMany`; `urls` then holds the first
// kKeptMaxFiles).
struct KeptPlan {
  std::vector<std::string> urls;
  bool tooMany = false;
};
KeptPlan PlanKeptFiles(std::string_view movieUrl, const std::vector<std::string>& recorded);

// A game with nothing beyond its movie is kept as the movie alone, as
// downloads always were.
bool HasMoreThanTheMovie(const KeptGame& game);

// A Content-Type as a header may carry it ("type/subtype", parameters after
// ";"), or empty for anything else.
std::string CleanContentType(std::string_view type);

// A metadata file's JSON as parsed, shared by whoever holds it.
struct KeptMetadataTree {
  std::shared_ptr<JsonNode> root;
};

// The metadata as UTF-8 JSON (version 1). Bytes that are not UTF-8, and
// U+0000, are written as U+FFFD.
std::string WriteKeptGame(const KeptGame& game);
// The metadata `metadata` (as read) as the player page is given it: as it
// is, with `saves` for its saves and "savesFrom", the stamp of the kept game
// each save's copy was kept with.
std::string WritePlayedMetadata(const KeptMetadataTree& metadata, const std::map<std::string, std::string>& saves,
                                const std::map<std::string, std::string>& savesFrom);

// The metadata of `json`; nothing when it is not strict JSON (nested at most
// 32 deep), not an object or not of version 1. U+0000 in a string reads as
// U+FFFD. Of two members of one name the first counts. Members of the wrong
// type read as empty. A file entry is
// dropped unless every member is sound: a keepable address, a name that
// IsKeptFileName accepts, a size within the bound, a SHA-256 of 64 hex
// digits, a clean type (or none). Entries whose name or address came before
// are dropped, so are those beyond kKeptMaxFiles or beyond kKeptMaxBytes in
// all. Saves keep their string members only.
std::optional<KeptGame> ReadKeptGame(std::string_view json);
// The same of metadata already parsed.
// The metadata's JSON, parsed once, to be read or given to the player again.
std::optional<KeptMetadataTree> ParseKeptMetadata(std::string_view json);
std::optional<KeptGame> ReadKeptGame(const KeptMetadataTree& metadata);

// The recorded content type of the stored file `name`, empty when none.
std::string KeptFileType(const KeptGame& game, std::string_view name);
