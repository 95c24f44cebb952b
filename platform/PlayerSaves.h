#pragma once
// The saves the player page keeps now: Ruffle writes each SharedObject of a
// kept or opened game into the localStorage of orvix://player, where a game
// played offline goes on saving after its download. They are read in a view
// of their own that shows the player page with nothing to play and is never
// shown, so that no tab need be open.
#include <functional>
#include <map>
#include <string>

// At most so many entries and bytes of keys and values are read.
inline constexpr std::size_t kPlayerSavesMaxEntries = 100000;
inline constexpr std::size_t kPlayerSavesMaxBytes = 32u << 20;

// Calls `done` once on the UI thread, with the entries, or with none when
// they could not be read within a few seconds.
void ReadPlayerSaves(std::function<void(std::map<std::string, std::string>)> done);

// The entries of the JSON object `json` ({"key": "value", ...}) within the
// bounds; strings only.
std::map<std::string, std::string> ParsePlayerSaves(const std::string& json);
