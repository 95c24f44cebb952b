#pragma once
// A downloaded game as the bundle writer takes it: its title, its movie and
// further files in the movies folder with their original addresses, its
// FlashVars and base from its metadata, and its saves.
#include <map>
#include <string>

#include "bundle/BundleWriter.h"

// The game listed as `title` with the movie `movieName` of the movies folder
// `flashFolder` (with its trailing '/'). A game kept with metadata takes its
// addresses, FlashVars, base, files and saves from it, the saves overlaid
// by the movie's own ones of `playerSaves` (the player's as they are now); a
// movie kept alone has no address and no saves.
BundleGame KeptBundleGame(const std::string& flashFolder, const std::string& title, const std::string& movieName,
                          const std::map<std::string, std::string>& playerSaves);
