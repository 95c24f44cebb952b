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

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/ProgramPaths.h"
#include "library/GameList.h"
#include "library/LibraryRules.h"
#include "platform/MovieFile.h"

class FetchedMovie;
class TMainForm;
class TWebPageEx;

class TGameLibrary {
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
  // downloaded game titled after its file.
  void KeepOpenedMovie(const std::string& path, const MovieFileFacts& facts);
  // Keeps the bundle the user opened in `page` as a downloaded game listed
  // under the bundle's name (library/BundleImport.cpp).
  void KeepOpenedBundle(TWebPageEx& page);
  // Opens the downloaded game titled ClickedGame in a new tab.
  void PlayLocalGame();
  // An event of the side list's view from the application's event filter;
  // true when it is taken (not dispatched).
  bool HandleSideListMouse(GdkEvent* event);
  // Removes the entry ClickedGame from the list ClickedList.
  void menu_deleteClick();
  // Writes the downloaded game ClickedGame as a Ruffle bundle where the user
  // chooses (library/BundleExport.cpp).
  void menu_exportClick();
  // Has the side page redraw the list `listName` from its file.
  void ReloadList(const std::string& listName);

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
  // The downloaded list when `title` may go into it under a name of `stamp`;
  // nothing when it is there already (told) or the list cannot be read.
  std::optional<TGameList> ListTaking(const std::string& title, const std::string& stamp,
                                      const std::string& extension);
  // Lists the stored `movie` under `title` and tells the user; whatever stops
  // that takes the movie away again.
  void ListStored(TGameList& list, const std::string& title, FetchedMovie& movie);
  void FinishCollect(const std::string& address, const std::string& title);
  void RequestMenu(GdkEvent* event);
  void ShowMenuFor(const std::string& className, const std::string& innerText, GdkEvent* trigger);
  void SideMessage(const std::string& json);
  void DeleteMovie(const std::string& name) const;
  bool SideListShowsItsPage() const;
  void WriteExport(const std::string& title, const std::string& movie, const std::string& target,
                   const std::map<std::string, std::string>& saves);

  TMainForm& form_;
  std::string data_;   // with its trailing '/'
  std::string flash_;  // data_ + "Flash/"
  LocalClock clock_;
  bool running_ = false;    // Collect or Download under way
  gint64 menuAskedAt_ = 0;  // a hit test for the menu is on its way (monotonic µs)
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
