#pragma once
// What an interrupted run leaves in the data root: the hidden folders that
// downloads are fetched into (Flash/.orvix-download-XXXXXX) and the hidden
// temporary files of list saves (.gamefavorites.xml.tmp-XXXXXX,
// .gamelocal.xml.tmp-XXXXXX). Cleaned at start-up, once the data root's
// lock is held, so that they can belong to no live process.
#include <string>
#include <string_view>

// The start of a download folder's name; six characters follow.
inline constexpr std::string_view kDownloadFolderPrefix = ".orvix-download-";

// `name` is `prefix` followed by exactly the six letters or digits that
// mkstemp and mkdtemp put in place of XXXXXX.
bool IsTemporaryName(std::string_view name, std::string_view prefix);

// Removes exactly those leftovers of `dataRoot` (with its trailing '/'):
// download folders directly inside Flash/, temporary list files directly
// inside the root. Links and anything of another form stay. Failures are
// ignored: a leftover that stays is tried again at the next start.
void RemoveLeftovers(const std::string& dataRoot);
