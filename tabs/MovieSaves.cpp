/*
 * Works out which storage keys a movie can open, which of them other movies share, and which kept
 * copies to start it with. PartsOf splits an address and SaveLocalPath matches a key against the
 * folders of its path; both key tests rest on that. ChooseSavesToPlay merges kept copies by stamp,
 * while IsOriginOf and SavesAnswerOf check and bound what a frame reports.
 */
#include "tabs/MovieSaves.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/SchemePaths.h"

namespace {
// The parts of an absolute address that name its origin and its path, as a
// URL parser gives them: the scheme and host lower-cased (an IPv6 host in
// its brackets), the port as a number (-1 when none is written).
struct AddressParts {
  std::string scheme, host, path;
  long port = -1;
};
std::optional<AddressParts> PartsOf(const std::string& url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos) return std::nullopt;
  AddressParts a;
  a.scheme = url.substr(0, colon);
  const std::size_t at = colon + 3;
  const std::size_t end = url.find_first_of("/?#", at);
  std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // An authority "me@Site:8080" ends up as host "site" and port 8080.
  if (auto user = authority.rfind('@'); user != std::string::npos) authority.erase(0, user + 1);
  std::size_t hostEnd = authority.find(':');
  // The colons inside the brackets belong to the host, so the port is looked for after the closing
  // one.
  if (!authority.empty() && authority.front() == '[') {
    hostEnd = authority.find(']');
    if (hostEnd == std::string::npos) return std::nullopt;
    ++hostEnd;
  }
  a.host = authority.substr(0, hostEnd);
  if (hostEnd < authority.size()) {
    if (authority[hostEnd] != ':') return std::nullopt;
    const std::string port = authority.substr(hostEnd + 1);
    // Five digits at most keep strtol within range; a colon with nothing after it leaves the port
    // at -1.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    if (!port.empty()) a.port = std::strtol(port.c_str(), nullptr, 10);
  }
  for (std::string* part : {&a.scheme, &a.host})
    for (char& c : *part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (a.host.empty()) return std::nullopt;
  if (end != std::string::npos && url[end] == '/') a.path = url.substr(end, url.find_first_of("?#", end) - end);
  return a;
}

// A path without its leading and trailing slashes, as Ruffle names a local path.
std::string TrimSlashes(std::string path) {
  path.erase(0, std::min(path.find_first_not_of('/'), path.size()));
  path.erase(path.find_last_not_of('/') + 1);
  return path;
}

// The local path of `key` when it names a SharedObject that `movie` can
// open ("" for the site's root); nothing otherwise.
std::optional<std::string> SaveLocalPath(const std::string& movie, const std::string& key) {
  std::optional<AddressParts> parts = PartsOf(movie);
  if (!parts) return std::nullopt;
  const std::string& host = parts->host;
  // The slash is part of the test, so host "a.b" does not match a key of "a.bc".
  if (key.compare(0, host.size() + 1, host + "/") != 0) return std::nullopt;
  // The local paths the movie may name: the root, each folder, the path itself.
  const std::string trimmed = TrimSlashes(parts->path);
  // For the path /games/x/a.swf: "", "games", "games/x" and "games/x/a.swf".
  std::vector<std::string> locals{""};
  for (std::size_t slash = trimmed.find('/'); slash != std::string::npos; slash = trimmed.find('/', slash + 1))
    locals.push_back(trimmed.substr(0, slash));
  if (!trimmed.empty()) locals.push_back(trimmed);
  const std::string_view rest = std::string_view(key).substr(host.size() + 1);
  for (const std::string& local : locals) {
    // At least one character must follow the slash, which keeps the index in range and
    // name.front() defined. The root's empty path needs a second slash right after the host's.
    if (rest.size() <= local.size() + 1 || rest.compare(0, local.size(), local) != 0 || rest[local.size()] != '/')
      continue;
    const std::string_view name = rest.substr(local.size() + 1);
    // A plain name holds no slash: under "games", "x/save" is skipped and matches later as "save"
    // in "games/x", while "#x/save" is a name in "games" itself.
    if (name.find('/') == std::string_view::npos || name.front() == '#') return local;
  }
  return std::nullopt;
}
}  // namespace

bool IsSaveKeyOf(const std::string& movie, const std::string& key) { return SaveLocalPath(movie, key).has_value(); }

bool IsSharedSaveKeyOf(const std::string& movie, const std::string& key) {
  std::optional<std::string> local = SaveLocalPath(movie, key);
  // A local path was found, so PartsOf(movie) has a value here.
  return local && *local != TrimSlashes(PartsOf(movie)->path);
}

// The number after the dash compares as a number, so "-2" comes before "-10"; a stamp without one
// counts as 0. The digits before it compare as text, which relies on their equal length.
bool StampBefore(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& s) {
    const std::size_t dash = s.find('-');
    return std::make_pair(s.substr(0, dash),
                          dash == std::string::npos ? 0ul : std::strtoul(s.c_str() + dash + 1, nullptr, 10));
  };
  return parts(a) < parts(b);
}

SavesToPlay ChooseSavesToPlay(const std::string& movie, const KeptSavesOf& own,
                              const std::vector<KeptSavesOf>& others) {
  SavesToPlay play;
  if (own.saves)
    for (const auto& [key, value] : *own.saves) {
      if (play.values.size() == kMaxSaves) break;
      play.values.emplace(key, value);
      play.from.emplace(key, own.stamp);
    }
  for (const KeptSavesOf& other : others) {
    if (!other.saves) continue;
    for (const auto& [key, value] : *other.saves) {
      if (!IsSharedSaveKeyOf(movie, key)) continue;
      auto from = play.from.find(key);
      if (from == play.from.end()) {
        // Goes on rather than stops: with the map full, a newer copy can still replace one already
        // in it.
        if (play.values.size() == kMaxSaves) continue;
        play.values.emplace(key, value);
        play.from.emplace(key, other.stamp);
      } else if (StampBefore(from->second, other.stamp)) {
        // Equal stamps keep the copy already there.
        play.values[key] = value;
        from->second = other.stamp;
      }
    }
  }
  return play;
}


bool IsOriginOf(const std::string& movie, const std::string& origin) {
  std::optional<AddressParts> a = PartsOf(movie);
  if (!a || (a->scheme != "http" && a->scheme != "https")) return false;
  const long standard = a->scheme == "http" ? 80 : 443;
  std::string own = a->scheme + "://" + a->host;
  // Pages leave the scheme's standard port out of their origin, so a written 443 under https must
  // be dropped to match.
  if (a->port != -1 && a->port != standard) own += ":" + std::to_string(a->port);
  return own == origin;
}

std::optional<SavesAnswer> SavesAnswerOf(const SavesMessage& message) {
  if (message.origin.empty()) return std::nullopt;
  SavesAnswer a;
  a.request = message.request;
  a.origin = message.origin;
  std::size_t bytes = 0;
  for (const auto& [key, value] : message.entries) {
    if (a.entries.size() >= kMaxSaves) break;
    if (key.empty()) return std::nullopt;
    // The entry is counted before the test, so the one that passes the bound is left out and ends
    // the reading; those taken before it are kept.
    if ((bytes += key.size() + value.size()) > kMaxSavesBytes) break;
    a.entries.emplace(key, value);
  }
  return a;
}
