#pragma once
// The built program copied into a temporary program folder, started and
// stopped as a user would.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempDir.h"
#include "tests/e2e/FindElement.h"

class ProgramFolder {
 public:
  // Copies orvix and its Data/ (lists, pages, Ruffle) into a fresh folder.
  ProgramFolder();
  ~ProgramFolder();
  std::filesystem::path dir() const { return tmp_.path(); }
  std::filesystem::path data(const std::string& rel = "") const { return tmp_.path() / "Data" / rel; }
  // Writes Data/Config.dat with the given home page and empty update check.
  void WriteConfig(const std::string& homePage, const std::string& softName = "游戏盒子");
  // Starts the program in its folder, its output kept there, with the
  // environment of `options` (e.g. an accessibility bus's) and the
  // command-line arguments `args`.
  void Start(ProcessOptions options = {}, const std::vector<std::string>& args = {});
  // The program's command with `args`, as a later start runs it.
  std::vector<std::string> Command(const std::vector<std::string>& args = {}) const;
  // Ends the program the way a session end would (SIGTERM), then waits.
  void Stop();
  Process* process() { return proc_.get(); }
  std::string Stderr() const;
  // Whether the list file Data/<list> names a game `title`; false while it
  // cannot be read.
  bool ListsGame(const std::string& list, const std::string& title) const;
  // The movies in Data/Flash/ (the player page and the kept games' pictures
  // left out).
  std::vector<std::string> Movies() const;

 private:
  TempDir tmp_;
  std::unique_ptr<Process> proc_;
};

// The visible X windows whose title is `title` (dialogs carry the program's
// title too).
std::vector<unsigned long> VisibleWindowsNamed(const std::string& title);
// The X window id of the program's main window, found by its title; 0 when
// it does not show within the time-out.
unsigned long WaitForWindow(const std::string& title, std::chrono::milliseconds timeout);
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry GeometryOf(unsigned long window);

// Answers the message box showing `text` of the program titled `title` with
// Return and waits for it to go; false when none showed or it stayed.
bool AnswerMessageBox(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long mainWindow,
                      const std::string& text);

// The side list's entry `game` in the program's main window `win`, once it
// shows there within `timeout`.
std::optional<ScreenPoint> SideListEntry(const ScopedAccessibilityBus& bus, const std::string& title,
                                         unsigned long win, const std::string& game,
                                         std::chrono::seconds timeout = std::chrono::seconds(30));
// The item `item` of the menu that a right click on the side list's entry
// `game` opens, once it shows; nothing when the entry or the menu did not.
std::optional<ScreenPoint> SideListMenuItem(const ScopedAccessibilityBus& bus, const std::string& title,
                                            unsigned long win, const std::string& game, const std::string& item);
// Whether the middle of the game area of `win` comes to show `colour`
// ("#RRGGBB") within a minute: a movie playing there. Each look is kept as
// the screenshot `shotName`; `seen` gets the colour last seen.
bool GameAreaShows(unsigned long win, const std::string& colour, const std::string& shotName, std::string* seen);
