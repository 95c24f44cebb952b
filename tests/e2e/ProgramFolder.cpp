/*
 * Runs a copy of the program in a temporary folder and observes it from outside, through its
 * files, its X windows and the accessibility bus. Configuration and lists are written into the
 * folder before Start, and Stop or the destructor ends the process. Window ids come from a title
 * search, and since several windows share the title, size and id tell them apart. Window geometry
 * then turns offsets inside a window into screen positions for clicks and pixel checks.
 */
#include "tests/e2e/ProgramFolder.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "library/GameList.h"
#include "library/KeptGame.h"
#include "tests/e2e/FindElement.h"
#include "tests/support/ProgramFolderCopy.h"

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() { CopyProgramFolder(ORVIX_PROGRAM, tmp_.path()); }

// The process is ended here while its folder still exists, because tmp_ is destroyed only after
// this body.
ProgramFolder::~ProgramFolder() { Stop(); }

void ProgramFolder::WriteConfig(const std::string& homePage, const std::string& softName) {
  std::ofstream f(data("Config.dat"), std::ios::binary);
  f << "[System]\nSoftName=" << softName << "\nUpdatePath=\nHomePage=" << homePage
    << "\nReportURL=about:blank\nCheckURL=\n";
}

void ProgramFolder::Start(ProcessOptions o, const std::vector<std::string>& args) {
  // These three replace what the caller set; Stderr() relies on the file name given here.
  o.workingDir = tmp_.str();
  o.stderrFile = (tmp_.path() / "stderr.txt").string();
  o.stdoutFile = (tmp_.path() / "stdout.txt").string();
  proc_ = std::make_unique<Process>(Command(args), o);
}

std::vector<std::string> ProgramFolder::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{(tmp_.path() / "orvix").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void ProgramFolder::Stop() {
  // Nothing happens when the program was never started or has already ended, so the destructor may
  // follow a test's own Stop().
  if (proc_ && proc_->running()) {
    proc_->kill(SIGTERM);
    // SIGTERM gets 10 seconds to work before SIGKILL; the last wait then collects the killed
    // process.
    if (!proc_->wait(std::chrono::seconds(10))) proc_->kill(SIGKILL);
    proc_->wait(std::chrono::seconds(5));
  }
}

std::string ProgramFolder::Stderr() const {
  std::ifstream f(tmp_.path() / "stderr.txt");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool ProgramFolder::ListsGame(const std::string& list, const std::string& title) const {
  // A list that is missing or cannot be parsed counts as not naming the game, which lets callers
  // poll while the program is writing it.
  try {
    return TGameList::Load(data(list).string()).FindTitle(title).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

std::vector<std::string> ProgramFolder::Movies() const {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(data("Flash"))) {
    const std::string name = e.path().filename();
    std::optional<std::string> stamp = KeptStamp(name);
    // Only direct entries are looked at, and whatever is not excluded counts, including metadata
    // files and the hidden folders of unpacked bundles.
    if (name != "swf.htm" && !(stamp && name == KeptPictureName(*stamp))) names.push_back(name);
  }
  return names;
}

std::vector<unsigned long> VisibleWindowsNamed(const std::string& title) {
  // The title becomes part of a regular expression: the anchors keep out longer titles, and
  // characters such as a dot or a bracket act as pattern syntax.
  RunResult r = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
  std::vector<unsigned long> ids;
  std::istringstream in(r.out);
  for (unsigned long id; in >> id;) ids.push_back(id);
  return ids;
}

unsigned long WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  // The tray icon's own window carries the same title, and so does a message
  // box that a start shows at once: the main window is the largest.
  unsigned long id = 0;
  WaitUntil(
      [&] {
        int largest = 0;
        for (unsigned long w : VisibleWindowsNamed(title)) {
          const WindowGeometry g = GeometryOf(w);
          // Tiny windows such as the tray icon's are dropped by width, the rest compared by area:
          // a 400x200 box (80000) loses to a 1000x700 window (700000).
          if (g.width > 100 && g.width * g.height > largest) id = w, largest = g.width * g.height;
        }
        return id != 0;
      },
      timeout);
  return id;
}

WindowGeometry GeometryOf(unsigned long window) {
  auto r = Run({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
  WindowGeometry g;
  std::smatch m;
  auto get = [&](const char* key) {
    std::regex re(std::string(key) + "=(-?\\d+)");
    // A key that is not in the output gives 0, so a window that has gone measures 0x0 and fails
    // the callers' width checks.
    return std::regex_search(r.out, m, re) ? std::stoi(m[1]) : 0;
  };
  g.x = get("X");
  g.y = get("Y");
  g.width = get("WIDTH");
  g.height = get("HEIGHT");
  return g;
}

bool AnswerMessageBox(const ScopedAccessibilityBus& bus, const std::string& title, unsigned long mainWindow,
                      const std::string& text) {
  // The text has to be on the bus before any window is picked, so that Return is not sent before
  // the box is up.
  if (!FindElement(bus, title, ElementBy::Text, text, std::chrono::seconds(60))) return false;
  unsigned long box = 0;
  WaitUntil(
      [&] {
        for (unsigned long id : VisibleWindowsNamed(title))
          if (id != mainWindow && GeometryOf(id).width > 100) box = id;
        return box != 0;
      },
      std::chrono::seconds(10));
  if (!box) return false;
  if (Run({"xdotool", "windowfocus", "--sync", std::to_string(box), "key", "Return"}).status != 0) return false;
  // Answered once the box has gone: until then the window takes no clicks.
  return WaitUntil(
      [&] {
        const auto shown = VisibleWindowsNamed(title);
        return std::find(shown.begin(), shown.end(), box) == shown.end();
      },
      std::chrono::seconds(30));
}

std::optional<ScreenPoint> SideListEntry(const ScopedAccessibilityBus& bus, const std::string& title,
                                         unsigned long win, const std::string& game, std::chrono::seconds timeout) {
  const WindowGeometry g = GeometryOf(win);
  std::optional<ScreenPoint> entry;
  // The side list is the window's left 170 pixels; a tab may carry the name too.
  WaitUntil(
      [&] {
        // Each look is short because the first match may be a tab's; the outer wait then asks
        // again until the list's own entry is found.
        entry = FindElement(bus, title, ElementBy::Text, game, std::chrono::seconds(2));
        // With the window at x = 300, a centre at 385 is accepted and one at 470 or beyond is not.
        return entry && entry->x < g.x + 170;
      },
      timeout);
  // Tested again because a timed-out wait can leave a match outside the side list in entry.
  return entry && entry->x < g.x + 170 ? entry : std::nullopt;
}

std::optional<ScreenPoint> SideListMenuItem(const ScopedAccessibilityBus& bus, const std::string& title,
                                            unsigned long win, const std::string& game, const std::string& item) {
  const auto entry = SideListEntry(bus, title, win, game);
  if (!entry) return std::nullopt;
  // Move, pause and right click (button 3) go in one xdotool run, so the pointer rests on the
  // entry before the menu is asked for.
  if (Run({"xdotool", "mousemove", "--sync", std::to_string(entry->x), std::to_string(entry->y), "sleep", "0.3",
           "click", "3"})
          .status != 0)
    return std::nullopt;
  // The menu is a window of its own, titled by the program or not at all.
  auto found = FindElement(bus, title, ElementBy::Text, item, std::chrono::seconds(20));
  return found ? found : FindElement(bus, "", ElementBy::Text, item, std::chrono::seconds(5));
}

bool GameAreaShows(unsigned long win, const std::string& colour, const std::string& shotName, std::string* seen) {
  // The sampled point is 500 right and 250 down from the window's corner, which is (325, 210)
  // inside the box that GameArea gives. The window must not move meanwhile, and seen must not be
  // null.
  const WindowGeometry g = GeometryOf(win);
  return WaitUntil(
      [&] {
        *seen = PixelAt(Screenshot(shotName), g.x + 500, g.y + 250);
        return *seen == colour;
      },
      std::chrono::seconds(60));
}
