#include "bundle/BundleWriter.h"

#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>
#include <zip.h>

#include <sstream>

#include "bundle/BundleFiles.h"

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

// A kept file read as libzip asks for it: opened only while its entry is
// written (a game may keep 2,000 of them), never through a link, refused
// when it is not what it was when it was planned.
struct KeptSource {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  time_t mtime = 0;
  int fd = -1;
  std::uint64_t done = 0;
  zip_error_t error{};
};

int OpenKept(const std::string& path, struct stat& st) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

zip_int64_t KeptCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* s = static_cast<KeptSource*>(userdata);
  switch (cmd) {
    case ZIP_SOURCE_OPEN: {
      struct stat st;
      s->fd = OpenKept(s->path, st);
      if (s->fd < 0 || st.st_dev != s->device || st.st_ino != s->inode) {
        if (s->fd >= 0) close(s->fd);
        s->fd = -1;
        zip_error_set(&s->error, ZIP_ER_OPEN, errno ? errno : ENOENT);
        return -1;
      }
      s->done = 0;
      return 0;
    }
    case ZIP_SOURCE_READ: {
      ssize_t n;
      do n = read(s->fd, data, len);
      while (n < 0 && errno == EINTR);
      if (n < 0) {
        zip_error_set(&s->error, ZIP_ER_READ, errno);
        return -1;
      }
      s->done += static_cast<std::uint64_t>(n);
      // A file that changed since it was planned is not written half.
      if (s->done > s->size || (n == 0 && s->done != s->size)) {
        zip_error_set(&s->error, ZIP_ER_CHANGED, 0);
        return -1;
      }
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      if (s->fd >= 0) close(s->fd);
      s->fd = -1;
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      st->size = s->size;
      st->mtime = s->mtime;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
      if (s->fd >= 0) close(s->fd);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The hidden file the archive is written to, removed unless kept.
class TempFile {
 public:
  explicit TempFile(const std::string& target) {
    std::string pattern = ParentOf(target) + "/." + BaseOf(target) + ".tmp-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) ThrowErrno(errno, "Cannot write the bundle beside " + target);
    close(fd);
    path_ = pattern;
  }
  ~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  std::string path_;
};

[[noreturn]] void ZipFailed(zip_t* archive, const std::string& target) {
  zip_error_t* error = zip_get_error(archive);
  int sys = zip_error_code_system(error);
  std::string message = zip_error_strerror(error);
  throw std::system_error(sys > 0 && zip_error_system_type(error) == ZIP_ET_SYS ? sys : EIO, std::generic_category(),
                          "Cannot write the bundle " + target + " (" + message + ")");
}

void AddEntry(zip_t* archive, const std::string& name, zip_source_t* source, const std::string& target) {
  if (!source) ZipFailed(archive, target);
  zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    ZipFailed(archive, target);
  }
  if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFREG | 0644) << 16) != 0)
    ZipFailed(archive, target);
}

}  // namespace

BundlePlan PlanBundle(const BundleGame& game) {
  BundlePlan plan;
  const std::string movieUrl = WithoutFragment(game.movieUrl);
  std::optional<std::string> host = BundleHostFolder(movieUrl);
  if (!host)
    throw BundleRefused({}, {},
                        "the movie's address " + BundleShown(game.movieUrl) +
                            " is not an http or https address whose host can be a folder name");

  // The movie at its own path; its query stays in the url, where Ruffle
  // gives it to the movie as parameters, as the browser's player did.
  const std::string bare = movieUrl.substr(0, movieUrl.find('?'));
  const std::string query = movieUrl.find('?') == std::string::npos ? "" : movieUrl.substr(movieUrl.find('?') + 1);
  BundlePlace moviePlace = BundlePathOfAddress(bare, bare);
  plan.moviePath = moviePlace.path;
  if (plan.moviePath.empty()) {
    plan.moviePath = *host + "/movie.swf";
    plan.notes.push_back("The movie's address " + BundleShown(game.movieUrl) + " " + moviePlace.fault +
                         "; the movie is stored as content/" + plan.moviePath +
                         ", so addresses relative to it may not reach its files");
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
  player.insert("spoof_url", movieUrl);
  toml::table root;
  root.insert("bundle", std::move(bundle));
  root.insert("player", std::move(player));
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
  std::vector<KeptSource> sources;
  std::vector<std::pair<std::string, std::string>> files;
  std::uint64_t total = plan.info.size() + plan.saves.size();
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const auto& [path, stored] = plan.files[i];
    struct stat kept;
    int fd = OpenKept(stored, kept);
    if (fd < 0) {
      if (i == 0) ThrowErrno(errno == EINVAL ? ENOENT : errno, "Cannot write the bundle: the movie " + stored);
      plan.unmapped.push_back({BundleShown(stored), "is a kept file that is missing or is no ordinary file"});
      continue;
    }
    close(fd);
    std::uint64_t size = static_cast<std::uint64_t>(kept.st_size);
    if (size > kBundleMaxBytes - std::min(total, kBundleMaxBytes)) {
      if (i == 0) ThrowErrno(EFBIG, "Cannot write the bundle: the movie " + stored);
      plan.unmapped.push_back({BundleShown(stored), "is beyond the 2 GiB a bundle may hold"});
      continue;
    }
    total += size;
    KeptSource source;
    source.path = stored;
    source.device = kept.st_dev;
    source.inode = kept.st_ino;
    source.size = size;
    source.mtime = kept.st_mtime;
    sources.push_back(std::move(source));
    files.push_back(plan.files[i]);
  }
  plan.files = std::move(files);

  TempFile temp(target);
  int err = 0;
  zip_t* archive = zip_open(temp.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!archive) ThrowErrno(EIO, "Cannot write the bundle " + target);
  try {
    AddEntry(archive, std::string(kBundleInfoName), zip_source_buffer(archive, plan.info.data(), plan.info.size(), 0),
             target);
    if (!plan.saves.empty())
      AddEntry(archive, std::string(kBundleSavesName),
               zip_source_buffer(archive, plan.saves.data(), plan.saves.size(), 0), target);
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
      auto* source = new KeptSource(sources[i]);
      zip_source_t* zs = zip_source_function(archive, &KeptCallback, source);
      if (!zs) delete source;
      AddEntry(archive, std::string(kBundleContentFolder) + "/" + plan.files[i].first, zs, target);
    }
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  if (zip_close(archive) != 0) {
    try {
      ZipFailed(archive, target);
    } catch (...) {
      zip_discard(archive);
      throw;
    }
  }
  UniqueFd written(open(temp.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!written || fchmod(written.get(), 0644) != 0 || fsync(written.get()) != 0)
    ThrowErrno(errno, "Cannot write the bundle " + target);
  if (int moved = MoveWithoutReplacing(temp.Path(), target, false))
    ThrowErrno(moved, "Cannot write the bundle " + target + (moved == EEXIST ? ": it exists" : ""));
  temp.Kept();
  FlushFolder(ParentOf(target));
  return plan;
}
