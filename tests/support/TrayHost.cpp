/*
 * Runs the tray host and window manager as child processes and asks X about windows through
 * command-line tools, reading their printed text. Both constructors poll for up to 10 seconds for
 * a sign that the desktop part is ready. The icon functions search trayer's windows, so they need
 * a running ScopedTrayer.
 */
#include "tests/support/TrayHost.h"

#include <signal.h>

#include <regex>
#include <sstream>

#include "tests/support/Process.h"

using namespace std::chrono_literals;

namespace {
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Asks politely first, then kills after 5 seconds; the second wait lets the killed process finish.
// The pointer ends up null, so stopping twice, as Stop followed by the destructor does, is
// harmless.
void StopProcess(std::unique_ptr<Process>& p) {
  if (p && p->running()) {
    p->kill(SIGTERM);
    if (!p->wait(5s)) p->kill(SIGKILL);
    p->wait(5s);
  }
  p.reset();
}

std::vector<std::string> TrayerWindows() {
  RunResult r = Run({"xdotool", "search", "--class", "trayer"}, {}, 10s);
  // A failed search gives an empty list, so callers can poll while no window exists.
  return r.status == 0 ? Lines(r.out) : std::vector<std::string>{};
}
}  // namespace

ScopedTrayer::ScopedTrayer() {
  proc_ = std::make_unique<Process>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                             "--widthtype", "request", "--height", "24",
                                                             "--transparent", "false", "--expand", "true"});
  // The panel is what embeds the icons.
  WaitUntil(
      [] {
        for (auto& id : TrayerWindows())
          if (Run({"xdotool", "getwindowname", id}, {}, 10s).out == "panel\n") return true;
        return false;
      },
      10s);
}

ScopedTrayer::~ScopedTrayer() { Stop(); }
void ScopedTrayer::Stop() { StopProcess(proc_); }

ScopedWindowManager::ScopedWindowManager() {
  proc_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"});
  WaitUntil(
      [] {
        // A window manager that follows the EWMH standard sets this property on the root window,
        // and xprop then prints a window id.
        return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {}, 10s).out.find("window id") !=
               std::string::npos;
      },
      10s);
}

ScopedWindowManager::~ScopedWindowManager() { StopProcess(proc_); }

std::optional<ScreenRect> TrayIconRect() {
  // An embedded icon is a client window with a class, inside the panel's
  // socket; the panel's own windows have none.
  static const std::regex line(
      R"(0x[0-9a-f]+ "[^"]*": \(.*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+))");
  for (auto& id : TrayerWindows()) {
    auto tree = Lines(Run({"xwininfo", "-tree", "-id", id}, {}, 10s).out);
    for (auto& l : tree) {
      std::smatch m;
      if (l.find("xwininfo:") != std::string::npos || !std::regex_search(l, m, line)) continue;
      // Groups 1 and 2 are the size, 3 and 4 the position on the screen. A line ending in
      // "24x24+0+0  +1000+0" gives x 1000, y 0 and 24 x 24.
      ScreenRect r{std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])};
      // Skips windows of one pixel or less in either direction.
      if (r.width > 1 && r.height > 1) return r;
    }
  }
  return std::nullopt;
}

// Clicks the icon's centre: x 1000 and width 24 give 1012. False means that no icon was found or
// xdotool failed.
bool ClickTrayIcon(int button) {
  auto r = TrayIconRect();
  if (!r) return false;
  // Without --sync, which waits for ever when the pointer is already there.
  return Run({"xdotool", "mousemove", std::to_string(r->x + r->width / 2),
              std::to_string(r->y + r->height / 2), "sleep", "0.3", "click", std::to_string(button)},
             {}, 10s)
             .status == 0;
}

bool Viewable(unsigned long window) {
  // The capital V matters: "IsUnviewable", for a mapped window with an unmapped ancestor, does not
  // match.
  return Run({"xwininfo", "-id", std::to_string(window)}, {}, 10s).out.find("IsViewable") !=
         std::string::npos;
}

std::string WmState(unsigned long window) {
  auto r = Run({"xprop", "-id", std::to_string(window), "WM_STATE"}, {}, 10s);
  std::smatch m;
  static const std::regex state(R"(window state: (\w+))");
  return std::regex_search(r.out, m, state) ? m[1].str() : "";
}

bool ClientListed(unsigned long window) {
  auto r = Run({"xprop", "-root", "_NET_CLIENT_LIST"}, {}, 10s);
  std::ostringstream hex;
  hex << "0x" << std::hex << window;
  // The word boundary keeps 0x1a0000 from matching inside 0x1a00003.
  std::regex id(hex.str() + R"(\b)");
  return std::regex_search(r.out, id);
}
