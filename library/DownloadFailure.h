#pragma once
// Why a movie's download ended without a stored movie, and what the user is
// told about it.
#include <string>
#include <string_view>

enum class DownloadFailure {
  None,              // the movie is stored
  Cancelled,         // the user stopped it: nothing to tell
  NotWebAddress,     // the movie's address is not http or https
  LeftTheWeb,        // a redirect led off the web
  ErrorStatus,       // the server answered with an error status
  NoConnection,      // the server could not be reached
  NoAnswer,          // the server said nothing in time
  CutOff,            // the answer ended before the whole movie had come
  FolderUnwritable,  // the movies folder is missing or takes no files
  DiskFull,          // no room left for the movie
  TooManyFiles,      // the movie loaded more files than a game may keep
  TooLarge,          // the movie and its files are more than a game may keep
};

struct DownloadOutcome {
  DownloadFailure failure = DownloadFailure::None;
  unsigned status = 0;  // the HTTP status, for ErrorStatus
};

// The message box's text naming the game `title` and the reason; empty when
// there is nothing to tell (stored, or cancelled by the user). A very long
// title is cut, never inside a character.
std::string DownloadFailedText(std::string_view title, const DownloadOutcome& outcome);

// A game's title as a message shows it: valid UTF-8 (what is not shows as
// replacement characters), a very long one cut, never inside a character.
std::string ShownTitle(std::string_view title);

// What a write to the movies folder that failed with `error` (an errno
// value) means to the user.
DownloadFailure WriteFailure(int error);
