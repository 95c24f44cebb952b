#pragma once
// The files the movies of a tab asked for through their players, frame by
// frame, and which of them belong to the game's movie.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/PageMessage.h"

// At most so many files are kept for one game.
constexpr std::size_t kMaxMovieFiles = 2000;

class MovieFileRecord {
 public:
  // Takes one frame's report: the movies its players play, the files they
  // fetched with the number of their asking, and whether the frame has left
  // files out for their number. What is no movie address, or breaks a
  // bound, is left out, and so noted.
  void Add(const FilesMessage& report);
  void Clear() { frames_.clear(); }

  // The files of the game's movie `movie`: those of the frames that play it,
  // and of the top frame when the top document declares the game (its movie
  // address then carries no port), in the order they were asked for, each
  // once, the frames' own movies left out.
  std::vector<std::string> FilesOf(const std::string& movie, bool topDeclares) const;
  // Whether the movie asked for more files than kMaxMovieFiles (FilesOf then
  // gives the first of them only), or a frame of it left some out.
  bool TooManyFilesOf(const std::string& movie, bool topDeclares) const;

 private:
  struct Frame {
    std::string id;
    bool top = false;
    std::vector<std::string> movies;
    std::vector<std::pair<unsigned long, std::string>> files;  // by the order of asking
    bool overflow = false;  // files were left out for their number
  };
  // FilesOf, and whether there were more.
  std::vector<std::string> Collect(const std::string& movie, bool topDeclares, bool& tooMany) const;
  std::vector<Frame> frames_;  // in the order first heard of
};
