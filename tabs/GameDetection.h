#pragma once
// Recognising a game page and its movie from what the page declares: `n` the
// game's name, `f` the movie's path on the host, `movie` the Flash object.
#include <optional>
#include <string>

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
};

struct GameFields {
  std::string GameTitle;
  std::string MovieURL;
  bool HasMovie = false;
};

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

// Reads the script's answer: properties name, movie, host, path, percent.
GameProbe ParseGameProbe(const std::optional<std::string>& name, const std::string& movie, const std::string& host,
                         const std::string& path, const std::string& percent);
