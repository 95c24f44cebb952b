#pragma once
// The Ruffle bundle (.ruf) as Ruffle's own players read it: a zip file or a
// folder holding ruffle-bundle.toml and content/, every file under content/
// visible to the movie as file:///<its path>, nothing outside it. These are
// the text rules of the format, apart from any archive or file: the paths,
// the bundle's addresses, its TOML and Orvix's own file of saves.
//
// Orvix is stricter than Ruffle where Ruffle would quietly repair hostile
// text: Ruffle's URL parser folds "file:///../x" to "file:///x" and reads a
// decoded "%2F" as a separator; Orvix refuses both.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr std::string_view kBundleInfoName = "ruffle-bundle.toml";
inline constexpr std::string_view kBundleContentFolder = "content";
// Orvix's own file beside content/, which Ruffle ignores: the game's saves.
inline constexpr std::string_view kBundleSavesName = "orvix-saves.json";

// A bundle holds at most so many files under content/ and so many bytes in
// all (a kept game's bounds), and at most kBundleMaxEntries entries of any
// kind (folders included).
inline constexpr std::size_t kBundleMaxFiles = 2000;
inline constexpr std::uint64_t kBundleMaxBytes = std::uint64_t{2} << 30;
inline constexpr std::size_t kBundleMaxEntries = 10000;
inline constexpr std::uint64_t kBundleMaxInfoBytes = 1u << 20;
inline constexpr std::uint64_t kBundleMaxSavesBytes = 64u << 20;
// The saves a kept game keeps: so many entries, so many bytes of keys and
// values.
inline constexpr std::size_t kBundleMaxSaves = 1000;
inline constexpr std::size_t kBundleMaxSavesText = 8u << 20;
// A path inside a bundle: bytes in all, bytes of one part, parts.
inline constexpr std::size_t kBundleMaxPath = 1024;
inline constexpr std::size_t kBundleMaxSegment = 255;
inline constexpr std::size_t kBundleMaxDepth = 32;
inline constexpr std::size_t kBundleMaxAddress = 2048;
inline constexpr std::size_t kBundleMaxName = 1024;

// A bundle Orvix will not open or write, with the reason. `bundle` is the
// bundle's own file in its display form (may be empty for text alone),
// `entry` the file inside it the reason is about (may be empty).
class BundleRefused : public std::runtime_error {
 public:
  BundleRefused(std::string bundle, std::string entry, std::string reason);
  const std::string& Bundle() const { return bundle_; }
  const std::string& Entry() const { return entry_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string bundle_, entry_, reason_;
};

// `s` in a form fit to show: invalid UTF-8 becomes U+FFFD, control
// characters "?", cut to a readable length.
std::string BundleShown(std::string_view s);

// Why `path` cannot name a file or folder inside a bundle ("a/b.swf",
// relative, '/'-separated); empty when it can: valid UTF-8, no part empty,
// "." or "..", no '\' or control character, not absolute (no leading '/',
// no drive "C:"), at most kBundleMaxSegment bytes a part, kBundleMaxDepth
// parts and kBundleMaxPath bytes.
std::string BundlePathFault(std::string_view path);
bool IsBundlePath(std::string_view path);

// The key under which two paths that differ only in case or in Unicode form
// are the same: such pairs are refused, since they cannot both be unpacked
// everywhere.
std::string BundlePathKey(std::string_view path);

// Tells paths that cannot lie in one folder tree: the same path (by key)
// twice, or a file's path used as another's folder.
class BundlePathSet {
 public:
  // Adds a file, or a folder; the reason it clashes (nothing added then), or
  // empty.
  std::string AddFile(std::string_view path);
  std::string AddFolder(std::string_view path);

 private:
  struct Seen {
    bool folder;
    std::string raw;
  };
  std::string Add(std::string_view path, bool folder);
  std::map<std::string, Seen> keys_;
};

// The file:/// address of the file `path` in content/, each part
// percent-encoded.
std::string BundleFileUrl(std::string_view path);

// What a bundle's url names.
struct BundleTarget {
  std::string path;     // in content/, for file:///; decoded once a part
  std::string address;  // the address itself, for http(s)
};
// The target of `url`, or the reason it has none: file:/// with a path that
// IsBundlePath accepts (query and fragment allowed and ignored, as Ruffle
// looks the file up by its path alone), or an absolute http(s) address with
// a host. Any other scheme (javascript:, data:, orvix:, ...) is refused.
struct BundleUrlCheck {
  std::optional<BundleTarget> target;
  std::string fault;
};
BundleUrlCheck CheckBundleUrl(std::string_view url);

// The player options of [player], typed as Ruffle reads them. A value of
// the wrong type or outside Ruffle's set is left out with a warning.
struct BundlePlayer {
  std::vector<std::pair<std::string, std::string>> parameters;  // FlashVars
  std::optional<std::string> baseUrl, spoofUrl;
  std::optional<std::string> quality, align, scaleMode, loadBehavior, letterbox, runtime;
  std::optional<bool> forceAlign, forceScaleMode, upgradeHttpToHttps, mockExternalInterface;
  std::optional<double> scriptTimeout, frameRate;  // seconds; frames a second
  std::optional<int> version;
  bool operator==(const BundlePlayer&) const = default;
};

struct BundleInfo {
  std::string name;
  std::string url;  // as written
  BundleTarget target;
  BundlePlayer player;
  std::vector<std::string> warnings;  // fields ignored, as Ruffle collects them
};

// Reads ruffle-bundle.toml. Refused (entry kBundleInfoName): more than
// kBundleMaxInfoBytes, not UTF-8, not TOML, no [bundle] table, no name or
// url string, a name that is empty, longer than kBundleMaxName or holds a
// control character, a url CheckBundleUrl refuses. Everything else that is
// unknown or unusable becomes a warning.
BundleInfo ParseBundleInfo(std::string_view text);

// FlashVars as a page gives them ("a=1&b=two%20words", form-encoded) and as
// a bundle holds them (decoded names and values). Items whose decoded text
// is not valid UTF-8 or holds NUL cannot be held and are listed apart.
struct FlashVarsParse {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> refused;  // the items as written
};
FlashVarsParse ParseFlashVars(std::string_view flashVars);
std::string FormatFlashVars(const std::vector<std::pair<std::string, std::string>>& pairs);

// The folder in content/ for the origin of an http(s) address: its host in
// lower case (IPv6 in brackets), with ":<port>" for a port other than the
// scheme's own; nothing for another address or a host that cannot be a
// folder name.
std::optional<std::string> BundleHostFolder(std::string_view address);

// Where the file that came from `address` lies in content/ of the bundle of
// a movie from `movieAddress`: "<host folder>/<its path, decoded once a
// part>", for an address of the movie's own origin (scheme, host and port)
// without a query. `path` is empty and `fault` says why otherwise.
struct BundlePlace {
  std::string path;
  std::string fault;
};
BundlePlace BundlePathOfAddress(std::string_view movieAddress, std::string_view address);

// The reverse: the address on the origin of `movieAddress` that the content
// path `path` stands for; nothing when `path` lies outside that origin's
// folder.
std::optional<std::string> BundleAddressOfPath(std::string_view movieAddress, std::string_view path);

// Orvix's file of saves: UTF-8 JSON {"version": 1, "saves": {key: value}}.
std::string WriteBundleSaves(const std::map<std::string, std::string>& saves);
// Refused (entry kBundleSavesName): more than kBundleMaxSavesBytes, not
// UTF-8, not that JSON (nesting beyond it is refused before it is parsed),
// a value that is not a string, more than kBundleMaxSaves entries or
// kBundleMaxSavesText bytes.
std::map<std::string, std::string> ReadBundleSaves(std::string_view json);
