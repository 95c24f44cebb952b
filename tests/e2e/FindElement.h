#pragma once
// Finding what to click as a person sees it: the accessibility bus beside the
// test's display, and a window's elements found on it by id or by text
// (tests/e2e/find_element.py), so tests never write pixel positions in.
//
//   ScopedAccessibilityBus bus;
//   Process program({ORVIX_PROGRAM}, bus.Options());
//   auto p = FindElement(bus, "游戏盒子", ElementBy::Id, "Collect");
//   ClickAt(*p);
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

class ScopedAccessibilityBus {
 public:
  // A session bus of its own and the AT-SPI bus on it, both stopped by their
  // process ids when it goes. Every command of it runs behind `runAs` (e.g.
  // setpriv to another user: a session bus takes only its own user's
  // clients), with `env` added to the test's environment.
  explicit ScopedAccessibilityBus(std::vector<std::string> runAs = {},
                                  std::map<std::string, std::string> env = {});
  ~ScopedAccessibilityBus();
  ScopedAccessibilityBus(const ScopedAccessibilityBus&) = delete;
  ScopedAccessibilityBus& operator=(const ScopedAccessibilityBus&) = delete;

  // The environment for a program on this bus: `env`, the bus address, and
  // NO_AT_BRIDGE removed so that GTK shows its widgets on the bus.
  ProcessOptions Options() const;
  // `argv` behind `runAs`.
  std::vector<std::string> Command(std::vector<std::string> argv) const;

 private:
  std::vector<std::string> runAs_;
  std::map<std::string, std::string> env_;
  std::string address_;
  TempDir dir_;
  std::unique_ptr<Process> bus_, launcher_;
};

struct ScreenPoint {
  int x = 0, y = 0;
};
enum class ElementBy { Id, Text };

// The centre on the screen of the first element of a window titled
// `windowTitle` (any of the program's windows: its dialogs carry its title)
// whose id or text is `value`; nothing when none showed within `timeout`.
std::optional<ScreenPoint> FindElement(const ScopedAccessibilityBus& bus, const std::string& windowTitle,
                                       ElementBy by, const std::string& value,
                                       std::chrono::seconds timeout = std::chrono::seconds(30));

// Moves the pointer to `p`, lets it rest a moment as a hand does, and clicks
// the left button. False when xdotool failed.
bool ClickAt(ScreenPoint p);
