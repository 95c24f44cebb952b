#pragma once
// Downloading a tab's game: what the tab knows of it, taken when the user
// asks (the movie, the further files its movie loaded, its FlashVars, base
// address and saves); every file fetched as the page's own request, one
// after another; and all of it stored under the movie's stamp, or nothing.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/DownloadFailure.h"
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

// The page's saves on their way: asked for at once, taken by FetchGame.
class TSavesReading {
 public:
  explicit TSavesReading(TWebPageEx& page);
  // The saves, waiting for them in a loop of its own when they have not
  // come yet: the page gives them once, or has given nothing after a few
  // seconds (then there are none).
  std::map<std::string, std::string> Take();

 private:
  struct Wait;
  std::shared_ptr<Wait> wait_;
};

struct StoredGame {
  DownloadOutcome outcome;
  std::string movie;  // the stored movie's name, when stored
};

// Fetches the game into a temporary folder of `flashFolder` (with its
// trailing '/') behind the progress dialog over `owner`, with the saves that
// `saves` brings meanwhile, then moves it into place under `stamp` and the
// movie's extension (KeptStore). Whatever fails leaves nothing behind and
// gives the reason. `recordMovie`: the metadata is written even for a game
// of nothing beyond its movie, so that its movie's address is known later.
StoredGame FetchGame(const GameSnapshot& game, TSavesReading& saves, const std::string& flashFolder,
                     std::string_view stamp, Gtk::Window* owner, bool recordMovie = false);
