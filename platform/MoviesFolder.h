#pragma once
// Reading the movies folder for the orvix: scheme: files opened without
// following a link on the way, and each kept game's metadata parsed once for
// as long as its file stays the one read, so that a file request costs the
// same whatever the number of the game's files.
#include <gio/gio.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "library/KeptGame.h"
#include "platform/GObjectPtr.h"

// An opened regular file: its stream and what it was when opened.
struct OpenedFile {
  GObjectPtr<GInputStream> stream;
  gint64 size = -1;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;  // nanoseconds
  explicit operator bool() const { return static_cast<bool>(stream); }
};

// A regular file at a full path; the program's own folders may be links.
OpenedFile OpenRegularFile(const std::string& path);
// A regular file of the movies folder `flash` by its name there ("<name>" or
// "<folder>/<name>"): no link is followed on the way, so nothing a download
// left there can point outside. The folder itself is the user's to place.
OpenedFile OpenInMovies(const std::string& flash, const std::string& relative);

// What one metadata file said, as far as the scheme needs it.
struct KnownMetadata {
  bool sound = false;  // a kept game's metadata (version 1) that could be read
  std::string movie;   // the movie's original address
  std::map<std::string, std::string> saves;
  // Stored name -> recorded type, filled once a file of the game is asked for.
  std::unordered_map<std::string, std::string> types;
  bool typed = false;
};

class KeptMetadataCache {
 public:
  explicit KeptMetadataCache(std::string flash) : flash_(std::move(flash)) {}
  // The metadata `name` of the movies folder as its file is now, read again
  // only when that file changed (another file, size or time); `withTypes`
  // asks for the files' types too. Null when there is no such regular file.
  const KnownMetadata* Get(const std::string& name, bool withTypes);
  // The whole of the metadata `name` as its file is now, read afresh (what
  // Get knows of it with it): as parsed, and as a kept game; nothing when it
  // is no kept game's metadata.
  struct Whole {
    KeptMetadataTree tree;
    KeptGame game;
  };
  std::optional<Whole> Read(const std::string& name);
  // What Get knows of the metadata of every stamped kept game in the folder,
  // with its stamp.
  void ForEachKept(const std::function<void(const std::string& stamp, const KnownMetadata&)>& each);

 private:
  struct Entry {
    dev_t device = 0;
    ino_t inode = 0;
    gint64 size = -1;
    std::int64_t modified = 0;
    KnownMetadata metadata;
  };
  const KnownMetadata* Parse(const std::string& name, const OpenedFile& file, bool withTypes,
                             std::optional<Whole>* whole);
  std::string flash_;
  std::unordered_map<std::string, Entry> known_;
};

// How many times metadata has been parsed in this process.
std::size_t KeptMetadataParses();
