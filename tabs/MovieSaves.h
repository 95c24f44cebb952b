#pragma once
// The saves of a game's movie as Ruffle keeps them: each SharedObject is one
// localStorage entry of the origin where the movie plays, under
// "<host>/<local path>/<name>", the host without its port, the local path
// the movie's own path or one of its folders (slashes trimmed, "" for the
// root), a name holding a '/' written "#<name>".
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/PageMessage.h"

// Whether `key` names a SharedObject that the movie at `movie` (an absolute
// http(s) address) can open.
bool IsSaveKeyOf(const std::string& movie, const std::string& key);

// Whether `key` is a save of `movie` that other movies can open too: one of
// the site's root or of a folder of the movie's path, not of its own path.
bool IsSharedSaveKeyOf(const std::string& movie, const std::string& key);

// Kept games are stamped by the time they were kept: whether `a` names an
// earlier one than `b` ("<14 digits>" or "<14 digits>-<n>").
bool StampBefore(const std::string& a, const std::string& b);

// The saves a kept game starts with offline: its own as kept, and of each
// save that other games of its site share, the newest kept copy (`values`),
// with the stamp of the game each was kept with (`from`).
struct KeptSavesOf {
  std::string stamp;
  const std::map<std::string, std::string>* saves = nullptr;
};
struct SavesToPlay {
  std::map<std::string, std::string> values, from;
};
SavesToPlay ChooseSavesToPlay(const std::string& movie, const KeptSavesOf& own, const std::vector<KeptSavesOf>& others);

// Whether `origin` (as a page serializes its own) is the origin of the
// movie at `movie`: its scheme, host and port. Only that origin's storage
// holds the movie's saves; any other page can write keys of the same form.
bool IsOriginOf(const std::string& movie, const std::string& origin);

// One frame's answer to a request for saves, within the bounds below: the
// origin whose storage was read and its entries; nothing when the origin or
// an entry's key is empty.
struct SavesAnswer {
  unsigned request = 0;
  std::string origin;
  std::map<std::string, std::string> entries;
};
std::optional<SavesAnswer> SavesAnswerOf(const SavesMessage& message);

// At most so many entries, and so many bytes of keys and values, are kept.
constexpr std::size_t kMaxSaves = 1000;
constexpr std::size_t kMaxSavesBytes = 8u << 20;
