#pragma once
// The game tab control: one tab per page, each page with its own browser.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/BundleHost.h"
#include "platform/GuardedCallback.h"
#include "platform/MovieFile.h"
#include "platform/WebBrowser.h"
#include "tabs/GameDetection.h"
#include "tabs/MovieFiles.h"

class TWebPageControlEx;

// A tab's caption on screen: as wide as its text up to a limit, beyond
// which the text ends in an ellipsis.
class TTabLabel : public Gtk::Label {
 public:
  TTabLabel();

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
};

class TWebPageEx : public Gtk::Box {
 public:
  TWebPageEx(TWebPageControlEx& owner, TWebBrowser* relatedTo);
  ~TWebPageEx() override;

  bool CanBack = false;
  bool CanForward = false;
  bool IsBusy = false;
  bool HasMovie = false;
  std::string MovieURL;
  std::string GameTitle;
  // What the page gave the game's movie, as its player reported it.
  std::string FlashVars;
  std::string MovieBase;
  // Web addresses the game's movie asked for besides itself, in the order
  // first asked, each once; reset with MovieURL.
  std::vector<std::string> MovieFiles;
  // The movie asked for more files than MovieFiles holds.
  bool TooManyMovieFiles = false;
  // The localStorage entries that keep the movie's saves, given once on the
  // UI thread (empty when there are none).
  void ReadSaves(std::function<void(std::map<std::string, std::string>)> done);
  // A movie the user opened from disk: its file and the player address that
  // shows it in this tab.
  std::string OpenedFile, OpenedAddress;
  MovieFileFacts OpenedFacts;
  bool ShowsOpenedFile() const {
    return !OpenedFile.empty() && Browser && Browser->LocationURL() == OpenedAddress;
  }
  // A Ruffle bundle the user opened, unpacked; OpenedAddress shows it.
  std::shared_ptr<const OpenedBundle> OpenedBundleGame;
  bool ShowsOpenedBundle() const {
    return OpenedBundleGame && Browser && Browser->LocationURL() == OpenedAddress;
  }
  std::function<void(TWebPageEx*)> OnStateChange;
  std::unique_ptr<TWebBrowser> Browser;

  // The page is still loading, or the player page's movie has not shown
  // its first frame yet: the tab shows a spinner before its caption.
  bool Loading() const;
  const Gtk::Spinner& LoadingSign() const { return spinner_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  bool ShowClose() const { return showClose_; }
  TWebPageControlEx& Owner() const { return owner_; }

 private:
  friend class TWebPageControlEx;
  void BrowserBeforeNavigate2(const std::string& url);
  void BrowserDocumentComplete(const std::string& url, bool topDocument);
  TWebBrowser* BrowserNewWindow2(const std::string& url);
  void BrowserCommandStateChange(int command, bool enable);
  void BrowserTitleChange(const std::string& text);
  void NotifyState();
  void UpdateLoadingSign();
  // The game fields and what was kept with the movie, as before a game.
  void ForgetGame();
  // MovieFiles from what the players fetched, for the present MovieURL.
  void UpdateMovieFiles();
  // The game name step, then the movie step; then the state notification.
  void RunGameSteps(bool topDocument, bool readName);
  // A page that declares no game is one when a player in it loaded a movie.
  void ApplyPlayed(GameFields& fields);
  // On a page that declares its game: FlashVars and MovieBase from the player
  // whose movie is MovieURL, none without one.
  void TakePlayerFacts();
  void PlayerLoaded(const PlayerMessage& report);
  void DocumentCommitted();

  TWebPageControlEx& owner_;
  // The top document whose player reported its movie loaded (0: none yet).
  unsigned movieLoadedIn_ = 0;
  std::vector<PlayedMovie> played_;  // by the players of the top document
  MovieFileRecord files_;            // what the players of the top document fetched
  // Saves asked for and not yet given, by request.
  struct SavesRead {
    std::function<void(std::map<std::string, std::string>)> done;
    std::string movie;
    unsigned document = 0;
    int expected = -1;  // answers to wait for; -1 until the page has said
    int answers = 0;
    std::map<std::string, std::string> entries;
    sigc::connection timeout;
  };
  std::map<unsigned, SavesRead> saves_;
  unsigned savesAsked_ = 0;
  void SavesAnswered(const SavesMessage& message);
  // Gives request `id` what came, or nothing when the page has moved on.
  void FinishSaves(unsigned id, bool give);
  bool fromPlayed_ = false;          // the game fields came from played_
  // The top document's title as its last completion read it, until the
  // engine tells that title.
  std::optional<std::string> titleAtCompletion_;
  SignalConnection committed_;
  std::string caption_;
  bool showClose_ = true;
  // A player page whose movie has not shown yet.
  bool awaitingPlayer_ = false;
  Gtk::Box tab_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Spinner spinner_;
  TTabLabel label_;
  Gtk::Button close_;
};

class TWebPageControlEx : public Gtk::Notebook {
 public:
  TWebPageControlEx();
  ~TWebPageControlEx() override;

  // Opens a tab at the end, makes it active and loads `url` when not empty.
  // A page that shows a new window of another page's browser is made
  // related to it (`relatedTo`), so the opener is kept.
  TWebPageEx* AddPage(const std::string& url, bool showClose, TWebBrowser* relatedTo = nullptr);
  TWebPageEx* ActivePage() const;
  TWebPageEx* Page(int index) const;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  void PageStateChange(TWebPageEx* sender);
  // Closes the tab of `page` and destroys it with its browser.
  void ClosePage(TWebPageEx* page);

  std::function<void(TWebPageControlEx*)> OnChange;

 private:
  void RemovePage(TWebPageEx& page);
  std::vector<std::unique_ptr<TWebPageEx>> pages_;
  // Closed pages, destroyed once the event that closed them has unwound.
  std::vector<std::unique_ptr<TWebPageEx>> closing_;
  sigc::connection reaper_;
  bool destroying_ = false;
};
