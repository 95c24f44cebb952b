#pragma once
// What the tests of games kept offline do as a user: 下载 a game, play it
// from the side list, 删除 it, and look at what its movie shows. The user's
// engine data (the XDG folders) lie in one temporary home that every program
// folder of a test shares, as two copies of the program on one account do.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"
#include "tests/support/ScreenImage.h"
#include "tests/support/TempDir.h"

class UserHome {
 public:
  // The options of a program of this user on `bus`.
  ProcessOptions Options(const ScopedAccessibilityBus& bus) const;

 private:
  TempDir dir_;
};

// The part of the main window `win` where a tab shows its page: right of the
// side list, below the header.
PixelBox GameArea(unsigned long win);

// Whether the game area comes to show the stage of `background` with each of
// `shows` in its place within a minute; every look kept as the screenshot
// `shot`. `seen` gets what was last found, `stage` where the stage was.
bool GameShows(unsigned long win, const std::string& shot, Rgb background, int stageWidth, int stageHeight,
               const std::vector<StageShows>& shows, std::string* seen, PixelBox* stage = nullptr);

// Clicks 下载 once it is lit; true when the message box showing `answer`
// came and was answered.
bool DownloadAnswered(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                      const std::string& answer);

// Clicks the side list's entry `game`, which plays it in a tab of its own.
bool PlayFromSideList(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                      const std::string& game);

// Right-clicks the side list's entry `game` and chooses 删除.
bool RemoveFromSideList(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                        const std::string& game);

// Everything in the program's Data/Flash/ but the player page, a folder's
// files as "<folder>/<name>".
std::set<std::string> MoviesFolder(const ProgramFolder& program);

// The movie's name of the one game kept in `program`, when Data/Flash/ holds
// that movie and its metadata alone and the metadata gives the movie `base`
// (a game page gives its own folder); otherwise empty, and the test fails
// with what is there.
std::string KeptMovieWithBase(const ProgramFolder& program, const std::string& base);
