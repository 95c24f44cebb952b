#pragma once
// What one thing the user hands Orvix (an argument of its command line, a
// drop on its window) is: a web address to open in a new tab, a Flash movie
// on disk to play, or something refused with a message that names it.
#include <string>

#include "platform/MovieFile.h"

struct OpenTarget {
  enum class Kind { Address, Movie, Refused };
  Kind kind = Kind::Refused;
  std::string address;  // Address: the http or https address as given, bytes that are not
                        // UTF-8 percent-encoded
  std::string path;     // Movie: the file's full path
  MovieFileFacts facts;  // Movie: the file that was checked
  std::string refusal;  // Refused: why, naming what was given in its display form
};

// Judges `given` as typed by the user in the folder `cwd` (a relative path is
// taken from there). Files are checked on disk: a movie is a readable
// regular file under 2 GiB with a SWF signature.
OpenTarget JudgeOpenTarget(const std::string& given, const std::string& cwd);

// The title a movie on disk is listed and shown under: its file name
// without the extension, in its display form (valid UTF-8).
std::string MovieFileTitle(const std::string& path);

// The player page's address for the movie opened from disk under `token`.
std::string OpenedMovieAddress(const std::string& token);
