/*
 * Plays the user's part in a running program and checks the result in two places: on screenshots
 * of the game area and among the files in Data/Flash. A user step first finds its element on the
 * accessibility bus, then clicks it through xdotool, and stops with false at the first part that
 * fails. The caller supplies the X window id, which tells the main window from message boxes and
 * gives the origin for screen positions.
 */
#include "tests/e2e/KeptGames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "library/KeptGame.h"
#include "tests/support/Screenshot.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both folders lie under dir_, so this object must outlive each program started with these
// options.
ProcessOptions UserHome::Options(const ScopedAccessibilityBus& bus) const {
  ProcessOptions o = bus.Options();
  o.env["XDG_DATA_HOME"] = (dir_ / "data").string();
  o.env["XDG_CACHE_HOME"] = (dir_ / "cache").string();
  return o;
}

PixelBox GameArea(unsigned long win) {
  const WindowGeometry g = GeometryOf(win);
  // A window of 1000x700 at (10, 20) gives a box at (185, 60) of 825x630.
  constexpr int kSideList = 175, kHeader = 40, kStatusBar = 30;
  return {g.x + kSideList, g.y + kHeader, g.width - kSideList, g.height - kHeader - kStatusBar};
}

bool GameShows(unsigned long win, const std::string& shot, Rgb background, int stageWidth, int stageHeight,
               const std::vector<StageShows>& shows, std::string* seen, PixelBox* stage) {
  // Measured once before the wait, so the window must keep its place and size until the stage is
  // found.
  const PixelBox area = GameArea(win);
  return WaitUntil(
      [&] {
        return ShowsOnStage(ScreenImage::Read(Screenshot(shot)), area, background, stageWidth, stageHeight, shows,
                            seen, stage);
      },
      60s);
}

bool DownloadAnswered(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                      const std::string& answer) {
  auto download = FindElement(bus, title, ElementBy::Id, "Down_active_click", 90s);
  return download && ClickAt(*download) && AnswerMessageBox(bus, title, win, answer);
}

bool PlayFromSideList(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                      const std::string& game) {
  auto entry = SideListEntry(bus, title, win, game);
  return entry && ClickAt(*entry);
}

bool RemoveFromSideList(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long win,
                        const std::string& game) {
  auto entry = SideListEntry(bus, title, win, game);
  if (!entry || Run({"xdotool", "mousemove", "--sync", std::to_string(entry->x), std::to_string(entry->y), "sleep",
                     "0.3", "click", "3"})
                        .status != 0)
    return false;
  // The menu is a window of its own, without the program's title.
  auto remove = FindElement(bus, title, ElementBy::Text, "删除", 20s);
  // An untitled menu is looked for only after the titled search has used up its 20 seconds.
  if (!remove) remove = FindElement(bus, "", ElementBy::Text, "删除", 5s);
  return remove && ClickAt(*remove);
}

std::set<std::string> MoviesFolder(const ProgramFolder& program) {
  std::set<std::string> names;
  const fs::path flash = program.data("Flash");
  std::error_code ec;
  // With the error code a missing folder yields an empty set, and an entry that vanishes during
  // the walk does not throw.
  for (auto it = fs::recursive_directory_iterator(flash, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), flash).generic_string();
    if (rel != "swf.htm") names.insert(rel + (it->is_directory() ? "/" : ""));
  }
  return names;
}

std::string KeptMovieWithBase(const ProgramFolder& program, const std::string& base) {
  // The game's picture, where one was taken, is not the movie's business here.
  std::set<std::string> names = MoviesFolder(program);
  std::erase_if(names, [](const std::string& name) {
    std::optional<std::string> stamp = KeptStamp(name);
    return stamp && name == KeptPictureName(*stamp);
  });
  std::smatch stamp;
  // Names are sorted, so of 20240101120000.json and 20240101120000.swf the movie comes last.
  const std::string first = names.empty() ? "" : *names.rbegin();
  // A game kept with further files has a .files folder as well, which makes more than two names
  // and fails here.
  if (names.size() != 2 || !std::regex_match(first, stamp, std::regex(R"((.+)\.swf)")) ||
      !names.count(stamp[1].str() + ".json")) {
    ADD_FAILURE() << "Data/Flash holds " << ::testing::PrintToString(names);
    return "";
  }
  const fs::path metadata = program.data("Flash") / (stamp[1].str() + ".json");
  auto facts = ReadKeptGame(ReadFile(metadata));
  EXPECT_TRUE(facts && facts->base == base) << ReadFile(metadata);
  return first;
}
