#include "tabs/MovieSaves.h"

#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/SchemePaths.h"

namespace {
// The host and the path of an http(s) address, as a URL parser gives them.
bool HostAndPath(const std::string& url, std::string& host, std::string& path) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  std::size_t at = scheme + 3;
  const std::size_t end = url.find_first_of("/?#", at);
  std::string authority = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (auto user = authority.rfind('@'); user != std::string::npos) authority.erase(0, user + 1);
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (host.empty()) return false;
  path.clear();
  if (end != std::string::npos && url[end] == '/') path = url.substr(end, url.find_first_of("?#", end) - end);
  return true;
}
}  // namespace

bool IsSaveKeyOf(const std::string& movie, const std::string& key) {
  std::string host, path;
  if (!HostAndPath(movie, host, path) || key.compare(0, host.size() + 1, host + "/") != 0) return false;
  // The local paths the movie may name: the root, each folder, the path itself.
  std::string trimmed = path;
  while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(0, 1);
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  std::vector<std::string> locals{""};
  for (std::size_t slash = trimmed.find('/'); slash != std::string::npos; slash = trimmed.find('/', slash + 1))
    locals.push_back(trimmed.substr(0, slash));
  if (!trimmed.empty()) locals.push_back(trimmed);
  const std::string_view rest = std::string_view(key).substr(host.size() + 1);
  for (const std::string& local : locals) {
    if (rest.size() <= local.size() + 1 || rest.compare(0, local.size(), local) != 0 || rest[local.size()] != '/')
      continue;
    const std::string_view name = rest.substr(local.size() + 1);
    if (name.find('/') == std::string_view::npos || name.front() == '#') return true;
  }
  return false;
}

std::optional<SavesAnswer> SavesAnswerOf(const SavesMessage& message) {
  SavesAnswer a;
  a.request = message.request;
  std::size_t bytes = 0;
  for (const auto& [key, value] : message.entries) {
    if (a.entries.size() >= kMaxSaves) break;
    if (key.empty()) return std::nullopt;
    if ((bytes += key.size() + value.size()) > kMaxSavesBytes) break;
    a.entries.emplace(key, value);
  }
  return a;
}
