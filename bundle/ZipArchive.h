#pragma once
// Zip archives from outside and the ones Orvix writes, through libzip.
//
// Reading: every entry's record is judged before anything of the archive is
// used: its kind (links, devices, pipes and sockets are refused), encryption
// and packing method, and what its sizes claim (a stored entry's two sizes
// agree, a deflated one claims no more than deflate can give). An entry is
// read in bounded chunks and refused the moment it gives more than it
// declares. Names are given as the archive holds them (a folder's without
// its trailing '/'); whether they may be used as paths is the caller's
// judgement (BundlePathFault, BundlePathSet).
//
// Writing: the archive goes to a hidden file beside its place, is flushed and
// renamed into place without replacing anything; files are opened only
// while their entry is written, never through a link, and refused when they
// are no longer what they were when they were listed.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/BundleFormat.h"

struct ArchiveEntry {
  std::string name;
  bool folder = false;
  std::uint64_t size = 0;
  std::uint64_t index = 0;  // in the zip archive
};

// Why an entry of the kind `type` (S_IFLNK, S_IFCHR...) may not be held;
// nothing for files and folders.
const char* EntryKindFault(mode_t type);

using ArchiveSink = std::function<void(const char*, std::size_t)>;

// What an archive may hold, and the words its refusals use for the bounds.
struct ZipBounds {
  std::size_t maxEntries = kBundleMaxEntries;
  std::uint64_t maxArchiveBytes = 0;
  std::string entriesText = "10,000 entries";
  std::string bytesText = "a bundle can be (2 GiB of files)";
};

class CheckedZip {
 public:
  // Opens the zip file at `path`; refusals (BundleRefused) name `shown`.
  static CheckedZip Open(const std::string& path, const std::string& shown, const ZipBounds& bounds);

  CheckedZip(CheckedZip&&) noexcept;
  CheckedZip& operator=(CheckedZip&&) noexcept;
  ~CheckedZip();

  const std::vector<ArchiveEntry>& Entries() const { return entries_; }
  // Passes the entry's bytes to `sink`, refusing it when it gives more or
  // fewer than it declares or is damaged.
  void Read(const ArchiveEntry& entry, const ArchiveSink& sink) const;

 private:
  struct Archive;
  CheckedZip();
  std::unique_ptr<Archive> zip_;
  std::string shown_;
  std::vector<ArchiveEntry> entries_;
};

// An entry of an archive to write: text given here, or a file on disk.
struct ZipItem {
  std::string name;
  std::string text;
  // A file: its path, and what it was when it was listed.
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  time_t mtime = 0;
};

// The item for the file at `path`, opened without following a link; nothing
// (errno set) when it is missing or no ordinary file.
std::optional<ZipItem> ZipFileItem(std::string name, const std::string& path);
inline ZipItem ZipTextItem(std::string name, std::string text) {
  ZipItem item;
  item.name = std::move(name);
  item.text = std::move(text);
  return item;
}

// Writes `items` in their order to the new file `target`. An existing
// `target` fails with EEXIST and is left as it was. Throws
// std::system_error when it cannot be written; nothing is left behind then.
void WriteZipArchive(const std::string& target, const std::vector<ZipItem>& items);
