/*
 * Deletes temporary folders and files left in the data root, matching entries by both name form
 * and file type. Errors land in local codes, so one failed removal does not end the scan.
 */
#include "library/Leftovers.h"

#include <array>
#include <filesystem>

#include "library/GameList.h"

namespace fs = std::filesystem;

namespace {

bool IsLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Entries of `folder` of the given type (links never count) whose names
// start with one of `prefixes` and have the temporary form.
template <class Prefixes>
void RemoveTemporaries(const fs::path& folder, fs::file_type type, const Prefixes& prefixes) {
  std::error_code ec;
  // A missing or unreadable folder sets ec, so the body never runs; a failed step ends the scan.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    bool match = false;
    for (std::string_view prefix : prefixes) match = match || IsTemporaryName(name, prefix);
    std::error_code statEc;
    if (!match || it->symlink_status(statEc).type() != type) continue;
    std::error_code removeEc;
    fs::remove_all(it->path(), removeEc);
  }
}

}  // namespace

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  // The 16-character download prefix needs a 22-character name; a longer name sharing the prefix
  // does not match.
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size()))
    if (!IsLetterOrDigit(c)) return false;
  return true;
}

void RemoveLeftovers(const std::string& dataRoot) {
  const fs::path root(dataRoot);
  RemoveTemporaries(root / "Flash", fs::file_type::directory, std::array{kDownloadFolderPrefix});
  // The array holds views, so these strings are named locals that outlive the call.
  const std::string favourites = TemporaryFilePrefix(ListFileName(kFavoritesList));
  const std::string local = TemporaryFilePrefix(ListFileName(kLocalList));
  RemoveTemporaries(root, fs::file_type::regular, std::array<std::string_view, 2>{favourites, local});
}
