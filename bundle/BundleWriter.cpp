#include "bundle/BundleWriter.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <sstream>

#include "bundle/BundleFiles.h"
#include "bundle/ZipArchive.h"

namespace {

// A name Ruffle shows and Orvix lists: control characters become spaces,
// spaces around it go, at most kBundleMaxName bytes, never cut inside a
// character; the movie's file name when nothing is left.
std::string BundleName(const std::string& title, const std::string& moviePath) {
  std::string name;
  if (g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr))
    for (unsigned char c : title) name += c < 0x20 || c == 0x7f ? ' ' : static_cast<char>(c);
  std::size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > kBundleMaxName) {
    std::size_t cut = kBundleMaxName;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return name.empty() ? moviePath.substr(moviePath.find_last_of('/') + 1) : name;
}

// The file name in content/ of a movie known by its file alone: its title
// with what cannot be a file name made "_", "movie.swf" for none.
std::string MovieFileName(const std::string& title) {
  std::string name;
  if (g_utf8_validate(title.data(), static_cast<gssize>(title.size()), nullptr))
    for (unsigned char c : title) name += c < 0x20 || c == 0x7f || c == '/' || c == '\\' ? '_' : static_cast<char>(c);
  if (name.size() > kBundleMaxSegment - 4) {
    std::size_t cut = kBundleMaxSegment - 4;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  if (name.empty()) return "movie.swf";
  name += ".swf";
  return IsBundlePath(name) ? name : "movie.swf";
}

std::string WithoutFragment(const std::string& address) { return address.substr(0, address.find('#')); }

// The file:/// address for a base on the movie's origin, or nothing.
std::optional<std::string> MappedBase(const std::string& movieUrl, std::string base) {
  base = base.substr(0, base.find_first_of("?#"));
  std::size_t authority = base.find("://");
  if (authority == std::string::npos) return std::nullopt;
  bool folder = base.find('/', authority + 3) == std::string::npos || base.back() == '/';
  if (base.find('/', authority + 3) == std::string::npos) base += '/';
  // A folder is placed as a file in it would be, then the file dropped.
  BundlePlace place = BundlePathOfAddress(movieUrl, folder ? base + "_" : base);
  if (place.path.empty()) return std::nullopt;
  if (!folder) return BundleFileUrl(place.path);
  std::string path = place.path.substr(0, place.path.size() - 2);
  return BundleFileUrl(path) + "/";
}

}  // namespace

BundlePlan PlanBundle(const BundleGame& game) {
  BundlePlan plan;
  const std::string movieUrl = WithoutFragment(game.movieUrl);
  std::optional<std::string> host = BundleHostFolder(movieUrl);
  if (!host && !movieUrl.empty())
    throw BundleRefused({}, {},
                        "the movie's address " + BundleShown(game.movieUrl) +
                            " is not an http or https address whose host can be a folder name");

  std::string query;
  if (!host) {
    // A movie known by its file alone lies at the top of content/.
    plan.moviePath = MovieFileName(game.title);
  } else {
    // The movie at its own path; its query stays in the url, where Ruffle
    // gives it to the movie as parameters, as the browser's player did.
    const std::string bare = movieUrl.substr(0, movieUrl.find('?'));
    query = movieUrl.find('?') == std::string::npos ? "" : movieUrl.substr(movieUrl.find('?') + 1);
    BundlePlace moviePlace = BundlePathOfAddress(bare, bare);
    plan.moviePath = moviePlace.path;
    if (plan.moviePath.empty()) {
      plan.moviePath = *host + "/movie.swf";
      plan.notes.push_back("The movie's address " + BundleShown(game.movieUrl) + " " + moviePlace.fault +
                           "; the movie is stored as content/" + plan.moviePath +
                           ", so addresses relative to it may not reach its files");
    }
  }
  BundlePathSet placed;
  placed.AddFile(plan.moviePath);
  plan.files.emplace_back(plan.moviePath, game.moviePath);
  std::string url = BundleFileUrl(plan.moviePath) + (query.empty() ? "" : "?" + query);

  for (const BundleGameFile& file : game.files) {
    if (plan.files.size() == kBundleMaxFiles) {
      plan.unmapped.push_back({file.url, "is beyond the 2,000 files a bundle may hold"});
      continue;
    }
    BundlePlace place = BundlePathOfAddress(movieUrl, file.url);
    if (place.path.empty()) {
      plan.unmapped.push_back({file.url, place.fault});
      continue;
    }
    if (std::string clash = placed.AddFile(place.path); !clash.empty()) {
      plan.unmapped.push_back({file.url, "its place content/" + BundleShown(place.path) + " " + clash});
      continue;
    }
    plan.files.emplace_back(place.path, file.stored);
  }

  // FlashVars: one value a name in a TOML table; the last given is the one
  // the movie ends up with.
  FlashVarsParse vars = ParseFlashVars(game.flashVars);
  for (const std::string& item : vars.refused)
    plan.unmapped.push_back({item, "is a FlashVars item whose name or value is not UTF-8 text"});
  std::map<std::string, std::string> parameters;
  for (const auto& [key, value] : vars.pairs) {
    auto [it, added] = parameters.insert_or_assign(key, value);
    (void)it;
    if (!added)
      plan.notes.push_back("FlashVars name " + BundleShown(key) + " is given more than once; its last value is kept");
  }

  std::optional<std::string> base;
  if (!game.base.empty()) {
    base = MappedBase(movieUrl, game.base);
    if (!base) {
      BundleUrlCheck check = CheckBundleUrl(game.base);
      if (check.target && !check.target->address.empty()) {
        base = game.base;
        plan.notes.push_back("base_url stays " + BundleShown(game.base) +
                             ": it lies outside the movie's host, so files relative to it load from the network");
      } else {
        plan.unmapped.push_back({game.base, "is a base address that is not an http or https address"});
      }
    }
  }

  std::map<std::string, std::string> saves;
  std::size_t savesBytes = 0;
  for (const auto& [key, value] : game.saves) {
    bool text = g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr) &&
                g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr) &&
                key.find('\0') == std::string::npos && value.find('\0') == std::string::npos;
    if (!text) {
      plan.unmapped.push_back({BundleShown(key), "is a save whose key or value is not UTF-8 text"});
    } else if (saves.size() == kBundleMaxSaves || key.size() + value.size() > kBundleMaxSavesText - savesBytes) {
      plan.unmapped.push_back({key, "is a save beyond the 1,000 saves or 8 MiB a bundle holds"});
    } else {
      savesBytes += key.size() + value.size();
      saves.emplace(key, value);
    }
  }
  if (!saves.empty()) plan.saves = WriteBundleSaves(saves);

  toml::table bundle;
  bundle.insert("name", BundleName(game.title, plan.moviePath));
  bundle.insert("url", url);
  toml::table player;
  if (!parameters.empty()) {
    toml::table table;
    for (const auto& [key, value] : parameters) table.insert_or_assign(key, value);
    player.insert("parameters", std::move(table));
  }
  if (base) player.insert("base_url", *base);
  if (host) player.insert("spoof_url", movieUrl);
  toml::table root;
  root.insert("bundle", std::move(bundle));
  if (!player.empty()) root.insert("player", std::move(player));
  std::ostringstream text;
  text << toml::toml_formatter(root) << "\n";
  plan.info = text.str();
  // What is written is what a reader accepts.
  BundleInfo check = ParseBundleInfo(plan.info);
  if (check.target.path != plan.moviePath || !check.warnings.empty())
    throw std::logic_error("The bundle's own ruffle-bundle.toml does not read back: " + plan.info);
  return plan;
}

BundlePlan WriteBundle(const BundleGame& game, const std::string& target) {
  BundlePlan plan = PlanBundle(game);
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) ThrowErrno(EEXIST, "Cannot write the bundle: " + target + " exists");

  // Each kept file as it is now; the movie must be there, a further file
  // that is not is left out.
  std::vector<ZipItem> items;
  items.push_back(ZipTextItem(std::string(kBundleInfoName), plan.info));
  if (!plan.saves.empty()) items.push_back(ZipTextItem(std::string(kBundleSavesName), plan.saves));
  std::vector<std::pair<std::string, std::string>> files;
  std::uint64_t total = plan.info.size() + plan.saves.size();
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& [path, stored] = plan.files[i];
    std::optional<ZipItem> item = ZipFileItem(std::string(kBundleContentFolder) + "/" + path, stored);
    if (!item) {
      if (i == 0) ThrowErrno(errno == EINVAL ? ENOENT : errno, "Cannot write the bundle: the movie " + stored);
      plan.unmapped.push_back({BundleShown(stored), "is a kept file that is missing or is no ordinary file"});
      continue;
    }
    if (item->size > kBundleMaxBytes - std::min(total, kBundleMaxBytes)) {
      if (i == 0) ThrowErrno(EFBIG, "Cannot write the bundle: the movie " + stored);
      plan.unmapped.push_back({BundleShown(stored), "is beyond the 2 GiB a bundle may hold"});
      continue;
    }
    total += item->size;
    items.push_back(std::move(*item));
    files.push_back(plan.files[i]);
  }
  plan.files = std::move(files);
  WriteZipArchive(target, items);
  return plan;
}
