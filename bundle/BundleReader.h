#pragma once
// Opening a Ruffle bundle from outside: a .ruf (zip) file, a bundle folder,
// or the ruffle-bundle.toml inside one. Everything in it is checked before
// anything is used: the name, kind and size of every entry, the TOML, the
// url, Orvix's saves. What passes can be unpacked into a new folder, each
// file bounded by its declared size while it is inflated.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/BundleFormat.h"

// A file in content/: its path there ("example.com/games/tetris.swf") and
// size.
struct BundleFile {
  std::string path;
  std::uint64_t size = 0;
  bool operator==(const BundleFile&) const = default;
};

// The prefix of the hidden folders a bundle is unpacked into before it is
// moved into place: the one the start-up clean-up removes from the movies
// folder.
inline constexpr std::string_view kBundleTempPrefix = ".orvix-download-";

class RuffleBundle {
 public:
  // Opens and checks the bundle at `path`. Throws BundleRefused naming the
  // bundle, the entry and the reason for anything hostile or unreadable:
  // names that lead out ("../x", "/x", "C:/x"), links, devices, pipes and
  // sockets (a folder's links are never followed), entries named twice or
  // differing only in case, more than kBundleMaxFiles files under content/
  // or kBundleMaxEntries entries, more than kBundleMaxBytes declared, an
  // entry that claims more than deflate can give, encrypted entries or
  // methods libzip cannot read, an archive that is no zip or is truncated or
  // damaged, names or text that are not UTF-8, and everything
  // ParseBundleInfo and ReadBundleSaves refuse; a file: url must name a file
  // that content/ holds. Unknown files beside content/ are ignored with a
  // warning.
  static RuffleBundle Open(const std::string& path);

  RuffleBundle(RuffleBundle&&) noexcept;
  RuffleBundle& operator=(RuffleBundle&&) noexcept;
  ~RuffleBundle();

  const BundleInfo& Info() const { return info_; }
  // The files under content/, by path.
  const std::vector<BundleFile>& Files() const { return files_; }
  // The saves of Orvix's file beside content/; empty when there is none.
  const std::map<std::string, std::string>& Saves() const { return saves_; }
  // The movie's file in content/, when the url names one.
  const BundleFile* Movie() const;

  // Where a file goes inside the target folder (a path IsBundlePath
  // accepts), or nothing to leave it out.
  using Placement = std::function<std::optional<std::string>(const BundleFile&)>;

  // Unpacks the files of content/ into the new folder `target` (which must
  // not exist; its parent must), each at its own path or where `place` puts
  // it. The files are written into a hidden folder beside `target` first
  // and that folder is renamed into place, so `target` appears whole or not
  // at all. Throws BundleRefused when an entry turns out damaged, or
  // inflates past its declared size, or a folder bundle's file has become a
  // link; std::system_error when the target cannot be written;
  // std::invalid_argument for a placement that is no path or clashes.
  // Nothing is left behind on failure.
  void ExtractTo(const std::string& target, const Placement& place = {}) const;

  // Unpacks the one file `file` to the new file `target` (which must not
  // exist), through a hidden file beside it, with the same checks.
  void ExtractFile(const BundleFile& file, const std::string& target) const;

  struct Source;

 private:
  RuffleBundle();

  std::unique_ptr<Source> source_;
  std::string shown_;  // the bundle's path as refusals name it
  BundleInfo info_;
  std::vector<BundleFile> files_;
  std::map<std::string, std::string> saves_;
};
