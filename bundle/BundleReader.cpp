/*
 * Opens a bundle from a zip file or a folder, checks its entries, and unpacks its content.
 * RuffleBundle::Open picks a Source, whose entry list it then checks and indexes before it reads
 * the TOML and the saves. The extract methods find entries through that same index and stream them
 * from the same Source, so they rely on Open having finished. Both write into a hidden temporary
 * folder beside the target and move the result into place last, so a failure on the way leaves no
 * partial target.
 */
#include "bundle/BundleReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "bundle/BundleFiles.h"
#include "bundle/GlibPtr.h"
#include "bundle/ZipArchive.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// An archive of a bundle at its bounds: its files stored, its TOML, its
// saves, and the archive's own records.
constexpr std::uint64_t kMaxArchiveBytes = kBundleMaxBytes + kBundleMaxInfoBytes + kBundleMaxSavesBytes + (16u << 20);

using Sink = ArchiveSink;
using Entry = ArchiveEntry;

std::string ContentPrefix() { return std::string(kBundleContentFolder) + "/"; }

}  // namespace

// What Open and the extract methods need from either kind of bundle. The opener fills `entries`,
// and Open fills `files` while it checks them. Pointers from File and the stored indexes point
// into `entries`, which must not change after that.
struct RuffleBundle::Source {
  explicit Source(std::string shownName) : shown(std::move(shownName)) {}
  virtual ~Source() = default;
  [[noreturn]] void Refuse(const std::string& entry, std::string reason) const {
    throw BundleRefused(shown, BundleShown(entry), std::move(reason));
  }
  // Passes the entry's bytes to `sink`, refusing it when it gives more or
  // fewer than `size`.
  virtual void Read(const Entry& entry, const Sink& sink) const = 0;

  // The file entry `name`, or nothing.
  const Entry* File(const std::string& name) const {
    auto it = files.find(name);
    return it == files.end() ? nullptr : &entries[it->second];
  }

  std::string shown;
  std::vector<Entry> entries;
  std::map<std::string, std::size_t> files;  // name -> index in entries
};

namespace {

class ZipSource : public RuffleBundle::Source {
 public:
  // The list must come from zip_, since the parameter has already been moved from when the body
  // runs.
  ZipSource(std::string shownName, CheckedZip zip) : Source(std::move(shownName)), zip_(std::move(zip)) {
    entries = zip_.Entries();
  }

  void Read(const Entry& entry, const Sink& sink) const override { zip_.Read(entry, sink); }

 private:
  CheckedZip zip_;
};

// Keeps the bundle's folder open for its whole life, so later reads start from the same folder
// even if its path is renamed. The constructor lists nothing; OpenFolder fills `entries`
// afterwards.
class FolderSource : public RuffleBundle::Source {
 public:
  FolderSource(std::string shownName, UniqueFd root) : Source(std::move(shownName)), root_(std::move(root)) {}

  int Root() const { return root_.get(); }

  void Read(const Entry& entry, const Sink& sink) const override {
    // O_NONBLOCK keeps the open from hanging if the file has been replaced by a FIFO since it was
    // listed; an ordinary file reads as usual.
    UniqueFd fd(OpenBelow(root_.get(), entry.name, O_RDONLY | O_NONBLOCK));
    if (!fd)
      Refuse(entry.name, errno == ELOOP ? "has become a symbolic link, which is never followed"
                                        : "cannot be read (" + std::string(g_strerror(errno)) + ")");
    struct stat st;
    // Asks the open descriptor, not the name, so what is checked is what gets read.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) Refuse(entry.name, "is no longer an ordinary file");
    std::vector<char> buffer(kChunk);
    std::uint64_t done = 0;
    for (;;) {
      ssize_t n = read(fd.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Refuse(entry.name, "cannot be read (" + std::string(g_strerror(errno)) + ")");
      if (n == 0) break;
      done += static_cast<std::uint64_t>(n);
      // Tested before the sink sees the chunk, so the sink never receives more than entry.size
      // bytes. With a size of 100,000 and two full chunks of 65,536, the second makes 131,072 and
      // is refused unseen.
      if (done > entry.size) Refuse(entry.name, "grew while it was read");
      sink(buffer.data(), static_cast<std::size_t>(n));
    }
    // A short file shows only at its end, when the sink already has the bytes; callers must drop
    // what they gathered when Read throws.
    if (done != entry.size) Refuse(entry.name, "shrank while it was read");
  }

 private:
  UniqueFd root_;
};

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

std::unique_ptr<RuffleBundle::Source> OpenZip(const std::string& path, const std::string& shown) {
  ZipBounds bounds;
  bounds.maxEntries = kBundleMaxEntries;
  bounds.maxArchiveBytes = kMaxArchiveBytes;
  return std::make_unique<ZipSource>(shown, CheckedZip::Open(path, shown, bounds));
}

// Lists a folder bundle: the names beside content/ (never entering other
// folders), and all of content/, no link followed.
class FolderLister {
 public:
  // Holds references to both arguments, so they must outlive the lister.
  FolderLister(const std::string& shown, std::vector<Entry>& entries) : shown_(shown), entries_(entries) {}

  void Top(int root) {
    // Each name at the top is recorded by List, but only content/ is entered; another folder stays
    // a single entry, which Open then reports as ignored.
    List(root, "", [&](const std::string& name, const struct stat& st, int dir) {
      if (name == kBundleContentFolder && S_ISDIR(st.st_mode)) {
        UniqueFd sub(openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!sub) Refuse(name, "cannot be read (" + std::string(g_strerror(errno)) + ")");
        Walk(sub.get(), name);
      }
    });
  }

 private:
  [[noreturn]] void Refuse(const std::string& entry, std::string reason) const {
    throw BundleRefused(shown_, BundleShown(entry), std::move(reason));
  }

  void Walk(int dir, const std::string& prefix) {
    List(dir, prefix + "/", [&](const std::string& name, const struct stat& st, int parent) {
      if (!S_ISDIR(st.st_mode)) return;
      // Names carry the full path from the bundle's root, while openat works from the parent: for
      // "content/a/b" it opens "b" inside the descriptor of "content/a".
      std::string base = name.substr(name.find_last_of('/') + 1);
      UniqueFd sub(openat(parent, base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // A folder swapped for a link since fstatat can fail with either error under O_DIRECTORY and
      // O_NOFOLLOW, so both get the same reason.
      if (!sub)
        Refuse(name, errno == ELOOP || errno == ENOTDIR ? "has become a symbolic link, which is never followed"
                                                        : "cannot be read (" + std::string(g_strerror(errno)) + ")");
      Walk(sub.get(), name);
    });
  }

  template <typename Then>
  void List(int dir, const std::string& prefix, const Then& then) {
    // fdopendir takes over its descriptor and closedir closes it, but the caller's `dir` is still
    // needed for fstatat and for the callbacks, so a duplicate is given away. The duplicate shares
    // its read position with `dir`, so each descriptor can be listed only once.
    UniqueFd copy(fcntl(dir, F_DUPFD_CLOEXEC, 0));
    DIR* d = copy ? fdopendir(copy.get()) : nullptr;
    if (!d) Refuse(prefix, "cannot be read (" + std::string(g_strerror(errno)) + ")");
    // Given up only once fdopendir has succeeded; on failure `copy` still owns the descriptor and
    // closes it.
    copy.release();
    std::unique_ptr<DIR, DirCloser> own(d);
    std::vector<std::pair<std::string, struct stat>> found;
    while (struct dirent* e = readdir(d)) {
      std::string base = e->d_name;
      if (base == "." || base == "..") continue;
      std::string name = prefix + base;
      // Counts this folder's names before they reach entries_, so the list stays bounded even
      // inside one huge folder: with 9,990 entries recorded and 10 found here, the next name is
      // refused.
      if (entries_.size() + found.size() >= kBundleMaxEntries) Refuse({}, "holds more than 10,000 entries");
      struct stat st;
      // Describes a link itself rather than what it points to, so EntryKindFault sees the link.
      if (fstatat(dir, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        Refuse(name, "cannot be read (" + std::string(g_strerror(errno)) + ")");
      if (const char* fault = EntryKindFault(st.st_mode & S_IFMT)) Refuse(name, fault);
      found.emplace_back(std::move(name), st);
    }
    // Closed before the callbacks recurse, so a nested walk does not keep a directory stream open
    // at each level.
    own.reset();
    // readdir promises no order; sorting makes the entries, and so the first refusal Open meets,
    // the same on each run.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, st] : found) {
      // A folder is recorded before its contents, and with size 0, so only files count towards the
      // byte total.
      entries_.push_back(
          Entry{name, S_ISDIR(st.st_mode), S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size), 0});
      // Passes the name held in `found`, not the one in entries_: the recursion appends to
      // entries_, which may move its elements.
      then(name, st, dir);
    }
  }

  const std::string& shown_;
  std::vector<Entry>& entries_;
};

std::unique_ptr<RuffleBundle::Source> OpenFolder(const std::string& path, const std::string& shown) {
  // Without O_NOFOLLOW the chosen folder itself may be reached through a link, unlike anything
  // below it.
  UniqueFd root(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) throw BundleRefused(shown, {}, "cannot be opened (" + std::string(g_strerror(errno)) + ")");
  auto source = std::make_unique<FolderSource>(shown, std::move(root));
  FolderLister(shown, source->entries).Top(source->Root());
  return source;
}

}  // namespace

RuffleBundle::RuffleBundle() = default;
RuffleBundle::RuffleBundle(RuffleBundle&&) noexcept = default;
RuffleBundle& RuffleBundle::operator=(RuffleBundle&&) noexcept = default;
RuffleBundle::~RuffleBundle() = default;

RuffleBundle RuffleBundle::Open(const std::string& path) {
  RuffleBundle bundle;
  // A file name need not be valid UTF-8, so messages use this converted form while the system
  // calls keep `path`.
  GCharPtr display(g_filename_display_name(path.c_str()));
  bundle.shown_ = display.get();
  const std::string& shown = bundle.shown_;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    throw BundleRefused(
        shown, {}, errno == ENOENT ? "does not exist" : "cannot be opened (" + std::string(g_strerror(errno)) + ")");
  }
  if (S_ISDIR(st.st_mode)) {
    bundle.source_ = OpenFolder(path, shown);
  } else if (S_ISREG(st.st_mode) && BaseOf(path) == kBundleInfoName) {
    // Picking the TOML file of an unpacked bundle opens the folder around it.
    bundle.source_ = OpenFolder(ParentOf(path), shown);
  } else if (S_ISREG(st.st_mode)) {
    bundle.source_ = OpenZip(path, shown);
  } else {
    throw BundleRefused(shown, {}, "is neither a bundle file nor a bundle folder");
  }
  Source& source = *bundle.source_;

  // Every entry, whether used or not: its name, its place beside the
  // others, the bounds.
  const std::string content = ContentPrefix();
  BundlePathSet paths;
  std::set<std::string> ignored;
  std::uint64_t total = 0;
  const Entry* info = nullptr;
  const Entry* saves = nullptr;
  for (const Entry& entry : source.entries) {
    // source.Refuse throws, so nothing after a call to this lambda runs for that entry.
    auto refuse = [&](std::string reason) -> void { source.Refuse(entry.name, std::move(reason)); };
    if (std::string fault = BundlePathFault(entry.name); !fault.empty()) refuse(fault);
    if (std::string clash = entry.folder ? paths.AddFolder(entry.name) : paths.AddFile(entry.name); !clash.empty())
      refuse(clash);
    // Compares with the room left instead of adding first: total never passes the bound, so the
    // subtraction cannot wrap, while total plus a huge declared size could. With 648 bytes left,
    // an entry of 649 is refused.
    if (entry.size > kBundleMaxBytes - total) refuse("brings the bundle past 2 GiB of files");
    total += entry.size;
    // The index is the entry's distance from the start of the vector, which works only because the
    // loop takes entries by reference.
    if (!entry.folder) source.files.emplace(entry.name, &entry - source.entries.data());
    if (entry.name == kBundleInfoName) {
      if (entry.folder) refuse("is a folder");
      // This pointer and `saves` stay valid after the loop because source.entries is not changed
      // any more.
      info = &entry;
    } else if (entry.name == kBundleSavesName && !entry.folder) {
      saves = &entry;
    } else if (entry.name.compare(0, content.size(), content) == 0) {
      // Folders in content/ are checked but not kept, so an empty one is not recreated by
      // ExtractTo.
      if (entry.folder) continue;
      if (bundle.files_.size() == kBundleMaxFiles) refuse("is one file more than the 2,000 a bundle may hold");
      // Paths are kept relative to content/: "content/a/b.swf" becomes "a/b.swf". The extract
      // methods add the prefix again to find the entry.
      bundle.files_.push_back(BundleFile{entry.name.substr(content.size()), entry.size});
    } else if (entry.name != kBundleContentFolder || !entry.folder) {
      // One warning for each top name: "notes/a.txt" and "notes/b.txt" both give "notes", and the
      // second insert fails. A folder named orvix-saves.json or a file named content also ends up
      // here.
      if (std::string top = entry.name.substr(0, entry.name.find('/')); ignored.insert(top).second)
        bundle.info_.warnings.push_back(BundleShown(top) +
                                        " ignored: a bundle holds ruffle-bundle.toml and content/ (and Orvix's "
                                        "orvix-saves.json)");
    }
  }
  // Movie searches files_ by halves, so this order must be in place before it is called below.
  std::sort(bundle.files_.begin(), bundle.files_.end(),
            [](const BundleFile& a, const BundleFile& b) { return a.path < b.path; });

  if (!info) source.Refuse(std::string(kBundleInfoName), "is missing (a bundle holds it beside content/)");
  // Read passes on no more than the listed size, so checking that first also bounds the text held
  // in memory.
  if (info->size > kBundleMaxInfoBytes) source.Refuse(info->name, "is larger than 1 MiB");
  std::string text;
  source.Read(*info, [&](const char* data, std::size_t n) { text.append(data, n); });
  // Set aside because the parse result replaces info_ as a whole; the parser's warnings are then
  // put ahead of these.
  std::vector<std::string> warnings = std::move(bundle.info_.warnings);
  try {
    bundle.info_ = ParseBundleInfo(text);
  } catch (const BundleRefused& e) {
    // The parser sees only text and cannot name the bundle, so its refusal is thrown again with
    // the shown name.
    throw BundleRefused(shown, e.Entry(), e.Reason());
  }
  warnings.insert(warnings.begin(), bundle.info_.warnings.begin(), bundle.info_.warnings.end());
  bundle.info_.warnings = std::move(warnings);
  if (!bundle.info_.target.path.empty() && !bundle.Movie())
    source.Refuse(info->name, "bundle.url names " + BundleShown(bundle.info_.url) + ", a file content/ does not hold");

  // Saves are optional, and without the file saves_ stays as constructed.
  if (saves) {
    if (saves->size > kBundleMaxSavesBytes) source.Refuse(saves->name, "is larger than 64 MiB");
    std::string json;
    source.Read(*saves, [&](const char* data, std::size_t n) { json.append(data, n); });
    try {
      bundle.saves_ = ReadBundleSaves(json);
    } catch (const BundleRefused& e) {
      throw BundleRefused(shown, e.Entry(), e.Reason());
    }
  }
  return bundle;
}

// Finds the movie by binary search in the sorted files_. lower_bound gives the first path not less
// than the wanted one, hence the test for equality. The pointer leads into files_ and lasts no
// longer than that list; it is null for a movie at a web address.
const BundleFile* RuffleBundle::Movie() const {
  if (info_.target.path.empty()) return nullptr;
  auto it = std::lower_bound(files_.begin(), files_.end(), info_.target.path,
                             [](const BundleFile& f, const std::string& p) { return f.path < p; });
  return it != files_.end() && it->path == info_.target.path ? &*it : nullptr;
}

namespace {

// A hidden folder beside `target`, removed again unless kept.
class TempFolder {
 public:
  explicit TempFolder(const std::string& target) {
    std::string pattern = ParentOf(target) + "/" + std::string(kBundleTempPrefix) + "XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so `pattern` becomes the real path.
    // path_ is set only after it succeeds.
    if (!mkdtemp(pattern.data())) ThrowErrno(errno, "Cannot unpack the bundle beside " + target);
    path_ = pattern;
  }
  ~TempFolder() {
    if (!path_.empty()) {
      // The error_code form keeps a failed removal from throwing out of the destructor, which may
      // be running during another exception.
      std::error_code ec;
      fs::remove_all(path_, ec);  // never follows a link
    }
  }
  const std::string& Path() const { return path_; }
  void Kept() { path_.clear(); }

 private:
  std::string path_;
};

void RefuseExisting(const std::string& target) {
  struct stat st;
  // lstat makes a dangling link count as existing too. This is only an early answer: the target
  // may still appear later, and MoveWithoutReplacing has the last word.
  if (lstat(target.c_str(), &st) == 0) ThrowErrno(EEXIST, "Cannot unpack the bundle: " + target + " exists");
}

}  // namespace

void RuffleBundle::ExtractTo(const std::string& target, const Placement& place) const {
  RefuseExisting(target);
  // Every placement is checked before anything is written.
  std::vector<std::pair<const BundleFile*, std::string>> plan;
  // The bundle's own paths were checked in Open, but `place` may send two files to one path, or
  // one file to where another needs a folder.
  BundlePathSet placed;
  for (const BundleFile& file : files_) {
    // Without a `place` function each file keeps its own path; a function that returns nothing
    // leaves that file out.
    std::optional<std::string> where = place ? place(file) : std::optional<std::string>(file.path);
    if (!where) continue;
    if (!IsBundlePath(*where)) throw std::invalid_argument("A bundle's file placed at a path that is none: " + *where);
    if (std::string clash = placed.AddFile(*where); !clash.empty())
      throw std::invalid_argument("A bundle's file placed at " + *where + ", which " + clash);
    plan.emplace_back(&file, std::move(*where));
  }
  // Declared before the descriptors, so on any exit they are closed before the folder is removed.
  TempFolder temp(target);
  UniqueFd root(open(temp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!root) ThrowErrno(errno, "Cannot unpack the bundle into " + temp.Path());
  std::set<std::string> folders;
  const std::string content = ContentPrefix();
  for (const auto& [file, where] : plan) {
    // Its folders first, each made here and entered without following.
    std::size_t slash = 0;
    while ((slash = where.find('/', slash)) != std::string::npos) {
      // For "a/b/c.swf" this yields "a", then "a/b"; the increment steps past the slash just
      // found, and the file's own name is never made a folder. Parents therefore always come
      // before their children.
      std::string folder = where.substr(0, slash++);
      if (!folders.insert(folder).second) continue;
      // A folder at the top has no parent path to open, so a duplicate of the root's descriptor
      // stands in for it.
      UniqueFd parent(folder.find('/') == std::string::npos
                          ? fcntl(root.get(), F_DUPFD_CLOEXEC, 0)
                          : OpenBelow(root.get(), ParentOf(folder), O_RDONLY | O_DIRECTORY));
      if (!parent || mkdirat(parent.get(), BaseOf(folder).c_str(), 0755) != 0)
        ThrowErrno(errno, "Cannot unpack the bundle: " + folder);
    }
    // O_EXCL makes a name that already exists an error instead of overwriting it, for instance
    // where the file system treats two different names as one.
    UniqueFd out(OpenBelow(root.get(), where, O_WRONLY | O_CREAT | O_EXCL, 0644));
    if (!out) ThrowErrno(errno, "Cannot unpack the bundle: " + where);
    const Entry* entry = source_->File(content + file->path);
    if (!entry) throw std::invalid_argument("No such file in the bundle: " + file->path);
    source_->Read(*entry, [&](const char* data, std::size_t n) {
      if (!WriteAll(out.get(), data, n)) ThrowErrno(errno, "Cannot unpack the bundle: " + where);
    });
    // The data is flushed before the move, so the target's name does not appear ahead of its
    // contents.
    if (fsync(out.get()) != 0) ThrowErrno(errno, "Cannot unpack the bundle: " + where);
  }
  // Flushes the names inside the new folders. Unlike for the files, a failure here is passed over.
  for (const std::string& folder : folders) {
    UniqueFd fd(OpenBelow(root.get(), folder, O_RDONLY | O_DIRECTORY));
    if (fd) fsync(fd.get());
  }
  fsync(root.get());
  if (int err = MoveWithoutReplacing(temp.Path(), target, true))
    ThrowErrno(err, "Cannot unpack the bundle into " + target);
  // Only after the move has succeeded: before it, a throw must still let the destructor clear the
  // folder away.
  temp.Kept();
  FlushFolder(ParentOf(target));
}

void RuffleBundle::ExtractFile(const BundleFile& file, const std::string& target) const {
  RefuseExisting(target);
  // Looked up before the temporary folder is made, so an unknown file leaves the disk untouched.
  const Entry* found = source_->File(ContentPrefix() + file.path);
  if (!found) throw std::invalid_argument("No such file in the bundle: " + file.path);
  TempFolder temp(target);
  const std::string part = temp.Path() + "/file";
  UniqueFd out(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!out) ThrowErrno(errno, "Cannot unpack the bundle: " + part);
  source_->Read(*found, [&](const char* data, std::size_t n) {
    if (!WriteAll(out.get(), data, n)) ThrowErrno(errno, "Cannot unpack the bundle: " + part);
  });
  if (fsync(out.get()) != 0) ThrowErrno(errno, "Cannot unpack the bundle: " + part);
  // Closes the file before it is moved.
  out = UniqueFd();
  // Only the file leaves the temporary folder, so Kept is not called and the destructor removes
  // the folder, along with the file if the move failed.
  if (int err = MoveWithoutReplacing(part, target, false)) ThrowErrno(err, "Cannot unpack the bundle into " + target);
  FlushFolder(ParentOf(target));
}
