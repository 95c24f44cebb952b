#pragma once
// A game's movie and its further files fetched by the engine as the game
// page's own requests (the page's address as Referer, the session's cookies
// and proxy), several at a time into a hidden temporary folder inside the
// movies folder, and the modal progress dialog with a Cancel button that
// shows how far they are. The window keeps painting meanwhile and takes no
// other input.
#include <gio/gio.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <sigc++/sigc++.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/DownloadFailure.h"
#include "library/LibraryRules.h"
#include "platform/GObjectPtr.h"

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

// How far a transfer has come.
struct TransferProgress {
  std::size_t done = 0;   // files stored
  std::size_t files = 0;  // of these
  bool answered = false;  // a server has answered (until then: connecting)
  std::uint64_t received = 0;  // bytes of every file together
  std::uint64_t total = 0;     // every file's announced size together; 0 while one is not known
};

class TMovieTransfer : public sigc::trackable {
 public:
  // Files fetched at the same time, at most: what the engine keeps open to
  // one server.
  static constexpr std::size_t kAtOnce = 6;

  // Makes the temporary folder inside `folder`; Ready() tells whether it
  // could (the folder exists and takes files), Start says why not.
  // `cancellable` (or one of its own) stops the transfer when cancelled.
  explicit TMovieTransfer(const std::string& folder, GCancellable* cancellable = nullptr);
  // Stops what is still on its way and removes the temporary folder with
  // whatever is left in it.
  ~TMovieTransfer();
  TMovieTransfer(const TMovieTransfer&) = delete;
  TMovieTransfer& operator=(const TMovieTransfer&) = delete;

  bool Ready() const { return !temp_.empty(); }
  // The temporary folder, with its trailing '/'.
  const std::string& Folder() const { return temp_; }
  GCancellable* Cancellable() const { return cancellable_.get(); }

  // Begins fetching every item as `page` would, up to kAtOnce at a time,
  // each asked for as its page asked for it. Each is stored when the whole
  // file is at its destination: an http or https address (redirects too), a
  // success status, received to its end (its announced length reached, or a
  // chunked answer properly ended) and written without error, not
  // cancelled. The first that is not stops the others and gives the reason,
  // as does going beyond `byteLimit` bytes in all, or a server that has
  // given no answer after a while. signal_finished tells the outcome once,
  // from the main loop, when nothing of the engine writes any more.
  // Returns the reason when nothing could begin (then no signal comes).
  std::optional<DownloadOutcome> Start(WebKitWebView* page, std::vector<TransferItem> items,
                                       std::uint64_t byteLimit);

  // Whenever the bytes or the count move on.
  sigc::signal<void(const TransferProgress&)> signal_progress;
  // An item's whole file is at its destination (its index among the items).
  sigc::signal<void(std::size_t)> signal_stored;
  sigc::signal<void(const DownloadOutcome&)> signal_finished;

  // The first item's file, once the transfer has succeeded.
  const std::string& File() const { return file_; }
  // What came for each item, in their order, once the transfer has succeeded.
  const std::vector<TransferredFile>& Files() const { return files_; }

 private:
  struct Slot;
  void Begin(Slot& slot, std::size_t item);
  void Follow(Slot& slot, WebKitDownload* download);
  // What the others may still take beside `slot`.
  std::uint64_t Room(const Slot* slot) const;
  void Fail(Slot& slot, DownloadOutcome why);
  void End(Slot& slot);
  // Stops `slot`'s fetch that is no longer wanted.
  void Stop(Slot& slot);
  void Cancelled();
  void Soon();
  bool Step();
  void Progress();

  std::string temp_;   // the temporary folder, with its trailing '/'
  int tempError_ = 0;  // why it could not be made
  GObjectPtr<GCancellable> cancellable_;
  SignalConnection cancelledSignal_;
  SignalConnection downloads_;  // the engine's new downloads
  std::vector<TransferItem> items_;
  std::uint64_t limit_ = 0;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::size_t next_ = 0;  // the next item to begin
  std::size_t done_ = 0;  // items stored
  std::uint64_t stored_ = 0;  // their bytes
  DownloadOutcome outcome_;  // the first failure
  bool stopping_ = false;    // cancelled or failed: nothing more begins
  bool finished_ = false;
  sigc::connection step_;
  std::string file_;
  std::vector<TransferredFile> files_;
};

// The modal progress dialog of a transfer over `owner`: the game's title,
// for more than one file which of how many it is at, the bytes. Its Cancel
// (and Escape, and the close button) cancel `cancellable`; it stays for as
// long as it lives, so that it goes only once the engine has stopped writing.
class TTransferDialog : public sigc::trackable {
 public:
  TTransferDialog(GCancellable* cancellable, const std::string& title, std::size_t files, Gtk::Window* owner);
  ~TTransferDialog();
  TTransferDialog(const TTransferDialog&) = delete;
  TTransferDialog& operator=(const TTransferDialog&) = delete;

  void Show(const TransferProgress& progress);

 private:
  void Response(int answer);
  void Draw();

  GObjectPtr<GCancellable> cancellable_;
  Gtk::Dialog dialog;
  Gtk::Label name;
  // Only a game of more than one file counts them.
  Gtk::Label count;
  Gtk::ProgressBar bar;
  Gtk::Label bytes;
  Gtk::Button* cancel = nullptr;
  std::size_t files_ = 0;
  bool cancelling_ = false;
  TransferProgress shown_;
  gint64 drawnAt_ = 0;
  sigc::connection redraw_;
  TransferRate rate_;
  sigc::connection ticker_;  // redraws once a second
};
