#pragma once
// One movie fetched by the engine's own download on a tab's view (its
// cookies and proxy apply), into a hidden temporary folder inside the movies
// folder, behind a modal progress dialog with a Cancel button. The window
// keeps painting meanwhile and takes no other input.
#include <webkit2/webkit2.h>

#include <string>

namespace Gtk {
class Window;
}

class TMovieTransfer {
 public:
  // Makes the temporary folder inside `folder`; Ready() tells whether it
  // could (the folder exists and takes files).
  explicit TMovieTransfer(const std::string& folder);
  // Removes the temporary folder with whatever is left in it.
  ~TMovieTransfer();
  TMovieTransfer(const TMovieTransfer&) = delete;
  TMovieTransfer& operator=(const TMovieTransfer&) = delete;

  bool Ready() const { return !temp_.empty(); }

  // Fetches `url` on `view`, showing `title` in the dialog over `owner`, and
  // returns once the transfer has ended. True when the whole movie is stored
  // at File(): an http or https address (redirects too), a success status,
  // received to its end (its announced length reached, or a chunked answer
  // properly ended) and written without error, not cancelled. A failure
  // ends the dialog at once; so does an engine that has given no answer
  // after a while (it stays silent on redirects it will not follow).
  bool Run(WebKitWebView* view, const std::string& url, const std::string& title, Gtk::Window* owner);

  // The stored movie, once Run has succeeded.
  const std::string& File() const { return file_; }

 private:
  std::string temp_;  // the temporary folder, with its trailing '/'
  std::string file_;
};
