#pragma once
// Writing a kept game as a Ruffle bundle (.ruf) that Ruffle's own players
// open: ruffle-bundle.toml with the game's title as name, the movie under
// content/ at the path of its original address (content/example.com/games/
// tetris.swf for http://example.com/games/tetris.swf), so that every address
// relative to it reaches the files kept beside it; url naming it, FlashVars
// as [player.parameters], the base as base_url, the original address as
// spoof_url. The saves go into Orvix's own orvix-saves.json beside content/.
#include <map>
#include <string>
#include <vector>

#include "bundle/BundleFormat.h"

// A kept game's facts, as its list entry and metadata give them.
struct BundleGameFile {
  std::string url;     // its original address
  std::string stored;  // its kept file (<stamp>.files/<name>)
};
struct BundleGame {
  std::string title;
  std::string movieUrl;   // the movie's original address; empty when it has none
  std::string moviePath;  // its kept file (<stamp>.swf)
  std::string flashVars;  // "a=1&b=2", or empty
  std::string base;       // the base address, or empty
  std::vector<BundleGameFile> files;
  std::map<std::string, std::string> saves;
};

// Something of the game the bundle does not hold, and why.
struct BundleUnmapped {
  std::string item;  // a file's address, a FlashVars item, a save's key
  std::string reason;
  bool operator==(const BundleUnmapped&) const = default;
};

struct BundlePlan {
  std::string info;                                        // the text of ruffle-bundle.toml
  std::string moviePath;                                   // in content/
  std::vector<std::pair<std::string, std::string>> files;  // path in content/ -> kept file, the movie first
  std::string saves;                                       // the text of orvix-saves.json; empty: there are none
  std::vector<BundleUnmapped> unmapped;
  std::vector<std::string> notes;  // what the bundle holds otherwise than it was
};

// Lays the game out as a bundle, touching no file. Further files go to
// their path under content/ when they came from the movie's own origin (its
// scheme, host and port) without a query; a file that clashes with one
// placed before it (the same path, or one differing only in case), one
// beyond kBundleMaxFiles, and one from another host are unmapped. A base on
// the movie's origin becomes the file:/// folder that stands for it, any
// other base stays as it was. A movie without an address (one kept from a
// file on disk, or kept alone) lies at the top of content/ under its title
// ("<title>.swf"), without spoof_url. Throws BundleRefused when the movie's
// address is given and is not an http(s) address with a host that can be a
// folder name.
BundlePlan PlanBundle(const BundleGame& game);

// Writes the bundle of `game` to the new file `target` and returns its plan.
// The archive is written beside `target` under a hidden name, flushed and
// renamed into place without replacing: an existing `target` fails with
// EEXIST and is left as it was. Kept files are opened without following
// links; one that is missing or is no ordinary file is unmapped (the movie
// itself fails the write). Throws std::system_error when it cannot be
// written; nothing is left behind then.
BundlePlan WriteBundle(const BundleGame& game, const std::string& target);
