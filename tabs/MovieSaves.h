#pragma once
// The saves of a game's movie as Ruffle keeps them: each SharedObject is one
// localStorage entry of the origin where the movie plays, under
// "<host>/<local path>/<name>", the host without its port, the local path
// the movie's own path or one of its folders (slashes trimmed, "" for the
// root), a name holding a '/' written "#<name>".
#include <map>
#include <optional>
#include <string>

#include "platform/PageMessage.h"

// Whether `key` names a SharedObject that the movie at `movie` (an absolute
// http(s) address) can open.
bool IsSaveKeyOf(const std::string& movie, const std::string& key);

// One frame's answer to a request for saves, within the bounds below;
// nothing when an entry has no key.
struct SavesAnswer {
  unsigned request = 0;
  std::map<std::string, std::string> entries;
};
std::optional<SavesAnswer> SavesAnswerOf(const SavesMessage& message);

// At most so many entries, and so many bytes of keys and values, are kept.
constexpr std::size_t kMaxSaves = 1000;
constexpr std::size_t kMaxSavesBytes = 8u << 20;
