#pragma once
// Keeping a movie the user opened from disk: a copy of it in the movies
// folder, the user's own file left as it is.
#include <string>
#include <string_view>

#include "platform/MovieFile.h"

struct MovieCopyResult {
  std::string name;    // the stored name, when both errors are 0
  int readError = 0;   // errno of reading the user's file (ENOENT: it is no longer the file opened)
  int writeError = 0;  // errno of writing into the movies folder
};

// Copies the movie at `source`, while it is still the file `facts` describe,
// into `folder` under the first free name of `stamp` that StoreFetchedGame
// gives a movie kept alone. The copy is made in a hidden temporary folder there
// and moved into place without replacing anything; a copy that fails leaves
// nothing behind.
MovieCopyResult CopyMovieInto(const std::string& source, const MovieFileFacts& facts, const std::string& folder,
                              std::string_view stamp, std::string_view extension);
