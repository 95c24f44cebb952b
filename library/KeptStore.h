#pragma once
// Storing a fetched game in the movies folder and taking it away again. A
// stamp with metadata or a folder of files belongs to one movie only, so
// removing a movie never takes what another one keeps.
#include <optional>
#include <string>
#include <string_view>

// What a download fetched, in its temporary folder.
struct FetchedGame {
  std::string movie;     // the movie's file
  std::string files;     // the folder of its further files; empty when none
  std::string metadata;  // the metadata's text; empty: the movie is kept alone
};

// Moves the game into `folder` (with its trailing '/') under the first
// numbered name of `stamp` + `extension` that is free: for a game kept
// alone, a name whose stamp has no metadata, files or picture; for a game
// with more,
// a stamp that no entry of the folder has at all. The movie, its folder of
// files and its metadata are moved into place without replacing anything
// (the metadata written beside the movie first). Returns the movie's name.
// Throws std::system_error when it cannot be stored; nothing of it is then
// left in `folder`.
std::string StoreFetchedGame(const FetchedGame& game, const std::string& folder, std::string_view stamp,
                             std::string_view extension);

// Keeps `png` as the picture of the list entry `movieName` in `folder` (with
// its trailing '/'), beside its movie: only for a stamped movie that is
// there, whose stamp nothing else in the folder has (the picture goes with
// its movie alone), under a name that is free. False, with nothing left
// behind, when it is not kept; a picture is never worth failing a game.
bool StoreKeptPicture(const std::string& folder, std::string_view movieName, const std::string& png);

// Removes what belongs to the list entry `movieName` in `folder` (with its
// trailing '/'): exactly the names KeptNamesOf gives. A link among them is
// removed as a link; nothing outside `folder` is followed or touched.
void RemoveKeptGame(const std::string& folder, std::string_view movieName);

// The movie address that the metadata of the list entry `movieName` in
// `folder` (with its trailing '/') records; nothing when the entry has no
// metadata (a movie kept alone), or it cannot be read or says none. A link
// is not followed.
std::optional<std::string> KeptMovieAddress(const std::string& folder, std::string_view movieName);
