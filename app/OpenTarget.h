#pragma once
// What one thing the user hands Orvix (an argument of its command line, a
// drop on its window) is: a web address to open in a new tab, a Flash movie
// or a Ruffle bundle on disk to play, or something refused with a message
// that names it.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/MovieFile.h"

class RuffleBundle;

struct OpenTarget {
  enum class Kind { Address, Movie, Refused, Bundle };
  Kind kind = Kind::Refused;
  std::string address;  // Address: the http or https address as given, bytes that are not
                        // UTF-8 percent-encoded
  std::string path;     // Movie, Bundle: the file's (or folder's) full path
  MovieFileFacts facts;  // Movie: the file that was checked
  std::string refusal;  // Refused: why, naming what was given in its display form
  std::shared_ptr<const RuffleBundle> bundle;  // Bundle: opened and checked
};

// Judges `given` as typed by the user in the folder `cwd` (a relative path is
// taken from there). Files are checked on disk: a movie is a readable
// regular file under 2 GiB with a SWF signature; a bundle (see BundleTarget)
// is opened and checked whole.
OpenTarget JudgeOpenTarget(const std::string& given, const std::string& cwd);

// What one start (its arguments, or one drop on the window) opens at most:
// each tab is a web process of its own.
inline constexpr std::size_t kMaxTabsPerStart = 20;
// The refusals one message box lists by name; it counts the rest.
inline constexpr std::size_t kMaxRefusalsListed = 10;

// What the targets of one start come to.
struct StartOutcome {
  // The accepted targets in the order given, at most kMaxTabsPerStart.
  std::vector<OpenTarget> open;
  // Each refusal in the order given, then the one for what the bound left
  // unopened: the lines for the starter's standard error.
  std::vector<std::string> refusals;
  // All of them in the text of one message box; empty when none.
  std::string message;
};
StartOutcome SettleStart(std::vector<OpenTarget> judged);

// The title a movie on disk is listed and shown under: its file name
// without the extension, in its display form (valid UTF-8).
std::string MovieFileTitle(const std::string& path);

// The player page's address for the movie opened from disk under `token`.
std::string OpenedMovieAddress(const std::string& token);
