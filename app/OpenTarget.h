#pragma once
// What one thing the user hands Orvix (an argument of its command line, a
// drop on its window) is: a web address to open in a new tab, a Flash movie
// or a Ruffle bundle on disk to play, or something refused with a message
// that names it.
#include <memory>
#include <string>

#include "platform/MovieFile.h"

class RuffleBundle;

struct OpenTarget {
  enum class Kind { Address, Movie, Refused, Bundle };
  Kind kind = Kind::Refused;
  std::string address;  // Address: the http or https address as given
  std::string path;     // Movie, Bundle: the file's (or folder's) full path
  MovieFileFacts facts;  // Movie: the file that was checked
  std::string refusal;  // Refused: why, naming what was given
  std::shared_ptr<const RuffleBundle> bundle;  // Bundle: opened and checked
};

// Judges `given` as typed by the user in the folder `cwd` (a relative path is
// taken from there). Files are checked on disk: a movie is a readable
// regular file under 2 GiB with a SWF signature; a bundle (see BundleTarget)
// is opened and checked whole.
OpenTarget JudgeOpenTarget(const std::string& given, const std::string& cwd);

// The title a movie on disk is listed and shown under: its file name
// without the extension.
std::string MovieFileTitle(const std::string& path);

// The player page's address for the movie opened from disk under `token`.
std::string OpenedMovieAddress(const std::string& token);
