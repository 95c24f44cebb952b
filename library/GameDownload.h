#pragma once
// Downloading a tab's game: what the tab knows of it, taken when the user
// asks (the movie, the further files its movie loaded, its FlashVars, base
// address and saves); every file fetched as the page's own request, several
// at a time; and all of it stored under the movie's stamp, or nothing.
#include <webkit2/webkit2.h>

#include <sigc++/sigc++.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/DownloadFailure.h"
#include "library/KeptGame.h"
#include "library/MovieTransfer.h"
#include "platform/GObjectPtr.h"

class TWebPageEx;
namespace Gtk {
class Window;
}

struct GameSnapshot {
  std::string title;
  std::string page;  // the page's address
  std::string movieUrl;
  std::string referer;
  std::string flashVars;
  std::string base;
  std::vector<std::string> files;  // as the tab recorded them
  bool tooManyFiles = false;       // the tab recorded only the first of them
  GWeakPtr<WebKitWebView> view;  // the page's, which the fetches go out as
};

// What `page` shows of its game now; its saves come apart (TSavesReading).
GameSnapshot SnapshotOf(TWebPageEx& page);

// The page's saves on their way: asked for at once, taken when the files
// have come.
class TSavesReading : public sigc::trackable {
 public:
  explicit TSavesReading(TWebPageEx& page);
  ~TSavesReading();
  TSavesReading(const TSavesReading&) = delete;
  TSavesReading& operator=(const TSavesReading&) = delete;
  // Gives the saves to `done` once the page has given them, or none when it
  // has said nothing after a few seconds; from the main loop, never within
  // this call.
  void Await(std::function<void(std::map<std::string, std::string>)> done);

 private:
  struct Wait;
  void Give();
  std::shared_ptr<Wait> wait_;
  std::function<void(std::map<std::string, std::string>)> done_;
  sigc::connection patience_, soon_;
};

struct StoredGame {
  DownloadOutcome outcome;
  std::string movie;  // the stored movie's name, when stored
};

// A game's download: its files fetched into a temporary folder of
// `flashFolder` (with its trailing '/') behind the modal progress dialog,
// with the saves the page gives meanwhile, then moved into place under
// `stamp` and the movie's extension (KeptStore). Whatever fails leaves
// nothing behind and gives the reason. `recordMovie`: the metadata is
// written even for a game of nothing beyond its movie, so that its movie's
// address is known later.
class TGameFetch : public sigc::trackable {
 public:
  TGameFetch(GameSnapshot game, TWebPageEx& page, std::string flashFolder, std::string stamp,
             bool recordMovie = false);
  // Stops whatever is still on its way; nothing of it stays.
  ~TGameFetch();
  TGameFetch(const TGameFetch&) = delete;
  TGameFetch& operator=(const TGameFetch&) = delete;

  // Begins, the dialog over `owner`; signal_finished tells the end once,
  // from the main loop, as the dialog goes.
  void Start(Gtk::Window* owner);
  // As the dialog's Cancel.
  void Cancel();

  sigc::signal<void(const StoredGame&)> signal_finished;

 private:
  struct Hashing;
  void Transferred(const DownloadOutcome& outcome);
  void Hash(std::size_t item);
  void Hashed(std::size_t item, std::string sha256);
  void Complete();
  void Finish(StoredGame result);

  GameSnapshot game_;
  std::string flash_, stamp_;
  bool recordMovie_;
  GObjectPtr<GCancellable> cancellable_;
  SignalConnection cancelled_;
  TSavesReading saves_;
  std::unique_ptr<TMovieTransfer> transfer_;
  std::unique_ptr<TTransferDialog> dialog_;
  std::vector<TransferItem> items_;
  KeptGame kept_;
  std::string files_;  // the temporary folder of the further files; empty: none
  bool transferred_ = false, savesIn_ = false, hashFailed_ = false;
  std::size_t hashing_ = 0;  // files whose checksum is on its way
  bool finished_ = false;
  StoredGame result_;
  sigc::connection report_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
