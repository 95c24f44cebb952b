#pragma once
// Recognising a game page and its movie from what the page declares: `n` the
// game's name, `f` the movie's path on the host, `movie` the Flash object.
#include <optional>
#include <string>
#include <vector>

#include "platform/PageMessage.h"

// What the page answered at one document completion.
struct GameProbe {
  // The game name step: the text of `n`, or nothing when it could not be read
  // (not declared, null).
  std::optional<std::string> name;
  enum class Movie {
    Frame,       // a frame's document completed
    NoTitle,     // top document, but no game title: not searched
    EmptyPath,   // `f` is empty: nothing changes
    Measured,    // the movie reported `percent`
    Failed,      // no domain, no `f`, no `movie`, a script error, no number
  } movie = Movie::Failed;
  std::string host, path;
  double percent = 0;
  // The top document declares `n`: its own declarations decide, and movies
  // its players load do not make it a game page of their own.
  bool declaresName = false;
};

struct GameFields {
  std::string GameTitle;
  std::string MovieURL;
  bool HasMovie = false;
};

// The longest movie address kept, in characters.
constexpr std::size_t kMaxMovieAddress = 2048;

// Applies the name step, then the movie step. Returns the caption the name
// step sets (the game title, whole), if it set one.
std::optional<std::string> ApplyGameProbe(GameFields& fields, const GameProbe& probe);

// Rounds to the nearest integer, halves to the even one.
double RoundHalfEven(double v);

// The page script that answers a probe. `titleSet` tells whether the tab
// already has a game title, `topDocument` whether the top document completed,
// `readName` whether the name step runs (not when only the movie is looked at
// again). Its value is an object of string properties.
std::string GameProbeScript(bool titleSet, bool topDocument, bool readName = true);

// Reads the script's answer: properties name, movie, host, path, percent
// (and declared and title, read by the caller).
GameProbe ParseGameProbe(const std::optional<std::string>& name, const std::string& movie, const std::string& host,
                         const std::string& path, const std::string& percent);

// A movie that a player in the tab, in any frame, has loaded.
struct PlayedMovie {
  std::string url;  // absolute, as the player loaded it
  double area = 0;  // visible pixels in its frame
  // What the page gave the movie: its FlashVars, and the base address of what
  // it loads (empty unless an acceptable address).
  std::string flashVars, base;
};

// What a player's report tells of its movie; a base that is no acceptable
// address is left out.
PlayedMovie PlayedMovieOf(const PlayerMessage& report);

// Whether a page's movie address may become `MovieURL`: http or https with a
// host, nothing a parsed address cannot hold, at most kMaxMovieAddress
// characters. Pages choose these freely.
bool IsMovieAddress(const std::string& url);

// The largest visible player with an acceptable address (the first of equals),
// or null.
const PlayedMovie* ChooseMovie(const std::vector<PlayedMovie>& played);

// The name of a game no page declared: the document's title, else the movie's
// file name without its extension.
std::string PlayedGameTitle(const std::string& title, const std::string& url);

// Makes the page a game page of `movie`; returns the caption, the game title.
std::string ApplyPlayedMovie(GameFields& fields, const PlayedMovie& movie, const std::string& title);
