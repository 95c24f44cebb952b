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

class ProgramFolder {
 public:
  // Copies orvix and its Data/ (lists, pages, Ruffle) into a fresh folder.
  ProgramFolder();
  ~ProgramFolder();
  std::filesystem::path dir() const { return tmp_.path(); }
  std::filesystem::path data(const std::string& rel = "") const { return tmp_.path() / "Data" / rel; }
  // Writes Data/Config.dat with the given home page and empty update check.
  void WriteConfig(const std::string& homePage, const std::string& softName = "游戏盒子");
  // Starts the program in the folder, with `options` (an accessibility bus's,
  // say) for all but the working folder and output files.
  void Start(ProcessOptions options = {});
  // Ends the program the way a session end would (SIGTERM), then waits.
  void Stop();
  Process* process() { return proc_.get(); }
  std::string Stderr() const;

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
