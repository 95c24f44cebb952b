#pragma once
// One movie fetched by the engine as the game page's own request (the page's
// address as Referer, the session's cookies and proxy), into a hidden
// temporary folder inside the movies folder, behind a modal progress dialog
// with a Cancel button. The window keeps painting meanwhile and takes no
// other input.
#include <webkit2/webkit2.h>

#include <string>

#include "library/DownloadFailure.h"

namespace Gtk {
class Window;
}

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

  // Fetches `url` as `page` would, sending `referer` (when it is a web
  // address), showing `title` in the dialog over `owner`, and returns once
  // the transfer has ended. Stored (None) when the whole movie is at File():
  // an http or https address (redirects too), a success status, received to
  // its end (its announced length reached, or a chunked answer properly
  // ended) and written without error, not cancelled. Otherwise the reason.
  // A failure ends the dialog at once; so does a server that has given no
  // answer after a while.
  DownloadOutcome Run(WebKitWebView* page, const std::string& url, const std::string& referer,
                      const std::string& title, Gtk::Window* owner);

  // The stored movie, once Run has succeeded.
  const std::string& File() const { return file_; }

 private:
  std::string temp_;  // the temporary folder, with its trailing '/'
  int tempError_ = 0;  // why it could not be made
  std::string file_;
};
