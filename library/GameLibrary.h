#pragma once
// The game library's operations on the main window: favourites (Collect),
// downloading the active game's movie, playing a downloaded game, and the
// side list's mouse with its menu "删除". Each operation reads its list file
// afresh, changes it, saves it and has the side page redraw the list.
//
// Which layer takes which side-list event:
//  - right button (press, release, double press) and the keyboard's
//    context-menu request: the application's event filter hands them to
//    HandleSideListMouse, which takes every one of them (the view never sees
//    them) and hit-tests the pointer's position in the page to open pm_left
//    over an entry;
//  - left release: passed on to the view; the side helper script (the
//    program's isolated world in wb_left) hit-tests it, takes it and the
//    click events after it over a downloaded game, and reports it, which
//    plays the game. Elsewhere the page gets it as usual.
#include <gdk/gdk.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <sigc++/sigc++.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/ProgramPaths.h"
#include "library/GameList.h"
#include "library/LibraryRules.h"
#include "platform/MovieFile.h"
#include "platform/PageMessage.h"

class FetchedMovie;
class TKeptPicture;
class TMainForm;
struct StoredGame;
class TWebPageEx;

class TGameLibrary : public sigc::trackable {
 public:
  // `dataFolder` holds the two lists and the movies folder Flash/. Made
  // before the side page has loaded (in the main window's construction), so
  // that its helper is in the page from the start.
  explicit TGameLibrary(TMainForm& form, std::string dataFolder = DataPath(""),
                        LocalClock clock = CurrentLocalTime);
  ~TGameLibrary();
  TGameLibrary(const TGameLibrary&) = delete;
  TGameLibrary& operator=(const TGameLibrary&) = delete;

  // Adds the active tab's page to the favourites.
  void Collect();
  // Downloads the active tab's movie and lists it as a downloaded game.
  void Download();
  // Keeps a movie the user opened from disk (the active tab's) as a
  // downloaded game titled after its file, with `picture` when given.
  void KeepOpenedMovie(const std::string& path, const MovieFileFacts& facts, TKeptPicture* picture = nullptr);
  // Keeps the bundle the user opened in `page` as a downloaded game listed
  // under the bundle's name (library/BundleImport.cpp).
  void KeepOpenedBundle(TWebPageEx& page);
  // Opens the downloaded game titled ClickedGame in a new tab: of several of
  // that title, the one the side page showed where it was clicked.
  void PlayLocalGame();
  // An event of the side list's view from the application's event filter;
  // true when it is taken (not dispatched).
  bool HandleSideListMouse(GdkEvent* event);
  // Removes the entry ClickedGame from the list ClickedList (of several of
  // that title, the one clicked), and for a downloaded game what it kept,
  // once the list is saved.
  void menu_deleteClick();
  // Writes the downloaded game ClickedGame as a Ruffle bundle where the user
  // chooses (library/BundleExport.cpp).
  void menu_exportClick();
  // Has the side page redraw the list `listName` from its file.
  void ReloadList(const std::string& listName);
  // Whether Collect or Download is under way (a download until it has been
  // listed or its failure told).
  bool Busy() const { return running_; }

  // The side list's menu: 删除, and for a downloaded game 导出….
  Gtk::Menu pm_left;
  Gtk::MenuItem menu_delete;
  Gtk::MenuItem menu_export;

 private:
  std::string ListPath(std::string_view listName) const;
  // The list for Collect and Download: nothing when it is missing or cannot
  // be parsed, which ends them without a word.
  std::optional<TGameList> OpenQuietly(std::string_view listName) const;
  // Saves `list`; a failed save is told to the user and gives false.
  bool SaveOrSay(const TGameList& list);
  // The downloaded list with what it takes: the list, the title the game
  // goes under and whether it is numbered.
  struct Taking {
    TGameList list;
    std::string title;
    bool numbered = false;
  };
  // The downloaded list when the game `title`, whose movie is at `movieUrl`
  // (nothing: a movie opened from disk), may go into it under a name of
  // `stamp`; nothing when it is there already or the list cannot take it
  // (each told).
  std::optional<Taking> ListTaking(const std::string& title, const std::optional<std::string>& movieUrl,
                                   const std::string& stamp, const std::string& extension);
  // The title the game goes under: `title` when no entry has it; when
  // another game has it, the title with the first free number "(2)", "(3)"...
  // Nothing when the game is listed already: an entry of the title or of a
  // numbered one whose metadata records `movieUrl`, or an entry of the title
  // itself whose movie is not known (kept alone, or any movie from disk).
  std::optional<std::string> KeptTitle(const TGameList& list, const std::string& title,
                                       const std::optional<std::string>& movieUrl) const;
  // Lists the stored `movie` under `title` and tells the user, saying so
  // when it is not the title `asked`; whatever stops that takes the movie
  // away again. The game keeps `picture` once listed.
  void ListStored(TGameList& list, const std::string& title, FetchedMovie& movie, const std::string& asked,
                  TKeptPicture* picture);
  void FinishCollect(const std::string& address, const std::string& title);
  // Download's end, once its files have come or failed.
  void Downloaded(const StoredGame& stored);
  void RequestMenu(GdkEvent* event);
  void ShowMenuFor(const std::string& className, const std::string& innerText, const std::string& place,
                   GdkEvent* trigger);
  void TakeSideMessage(const SideMessage& m);
  // Sets ClickedList and ClickedGame, and the place the side page gave.
  void SetClicked(const std::string& listName, const std::string& game, const std::string& place);
  // Where the side page showed ClickedGame of `listName`, when it said so.
  std::optional<std::size_t> ClickedPlace(std::string_view listName) const;
  bool SideListShowsItsPage() const;
  void WriteExport(const std::string& title, const std::string& movie, const std::string& target,
                   const std::map<std::string, std::string>& saves);

  TMainForm& form_;
  std::string data_;   // with its trailing '/'
  std::string flash_;  // data_ + "Flash/"
  LocalClock clock_;
  bool running_ = false;    // Collect or Download under way
  struct PendingDownload;
  std::unique_ptr<PendingDownload> download_;  // the one under way
  gint64 menuAskedAt_ = 0;  // a hit test for the menu is on its way (monotonic µs)
  struct Clicked {
    std::string list, game;
    std::optional<std::size_t> place;
  } clicked_;  // the entry the side page last told of
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
