#pragma once
// A game's movie and its further files fetched by the engine as the game
// page's own requests (the page's address as Referer, the session's cookies
// and proxy), one after another into a hidden temporary folder inside the
// movies folder, behind one modal progress dialog with a Cancel button. The
// window keeps painting meanwhile and takes no other input.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "library/DownloadFailure.h"

namespace Gtk {
class Window;
}

// One file to fetch, the Referer it goes with (when that is a web address)
// and where it goes (a path inside the temporary folder).
struct TransferItem {
  std::string url;
  std::string referer;
  std::string destination;
};

struct TransferredFile {
  std::uint64_t size = 0;
  std::string type;  // the Content-Type the server sent, or empty
};

class TMovieTransfer {
 public:
  // Makes the temporary folder inside `folder`; Ready() tells whether it
  // could (the folder exists and takes files), Run says why not.
  explicit TMovieTransfer(const std::string& folder);
  // Removes the temporary folder with whatever is left in it.
  ~TMovieTransfer();
  TMovieTransfer(const TMovieTransfer&) = delete;
  TMovieTransfer& operator=(const TMovieTransfer&) = delete;

  bool Ready() const { return !temp_.empty(); }
  // The temporary folder, with its trailing '/'.
  const std::string& Folder() const { return temp_; }

  // Fetches every item as `page` would, showing `title` in the dialog over `owner` (and, for more than
  // one, which file of how many), and returns once the transfers have ended.
  // Each is stored when the whole file is at its destination: an http or
  // https address (redirects too), a success status, received to its end
  // (its announced length reached, or a chunked answer properly ended) and
  // written without error, not cancelled. The first that is not stops the
  // rest and gives the reason, as does going beyond `byteLimit` bytes in
  // all. A failure ends the dialog at once; so does a server that has given
  // no answer after a while.
  DownloadOutcome Run(WebKitWebView* page, const std::vector<TransferItem>& items, const std::string& title,
                      Gtk::Window* owner, std::uint64_t byteLimit);

  // The first item's file, once Run has succeeded.
  const std::string& File() const { return file_; }
  // What came for each item, in their order, once Run has succeeded.
  const std::vector<TransferredFile>& Files() const { return files_; }

 private:
  struct Dialog;
  DownloadOutcome Fetch(WebKitWebView* fetcher, const TransferItem& item, std::uint64_t room, Dialog& parts,
                        TransferredFile& got);

  std::string temp_;  // the temporary folder, with its trailing '/'
  int tempError_ = 0;  // why it could not be made
  std::string file_;
  std::vector<TransferredFile> files_;
};
