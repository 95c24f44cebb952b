#include "tests/e2e/ProgramFolder.h"

#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/ProgramFolderCopy.h"

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() { CopyProgramFolder(ORVIX_PROGRAM, tmp_.path()); }

ProgramFolder::~ProgramFolder() { Stop(); }

void ProgramFolder::WriteConfig(const std::string& homePage, const std::string& softName) {
  std::ofstream f(data("Config.dat"), std::ios::binary);
  f << "[System]\nSoftName=" << softName << "\nUpdatePath=\nHomePage=" << homePage
    << "\nReportURL=about:blank\nCheckURL=\n";
}

void ProgramFolder::Start(ProcessOptions o) {
  o.workingDir = tmp_.str();
  o.stderrFile = (tmp_.path() / "stderr.txt").string();
  o.stdoutFile = (tmp_.path() / "stdout.txt").string();
  proc_ = std::make_unique<Process>(std::vector<std::string>{(tmp_.path() / "orvix").string()}, o);
}

void ProgramFolder::Stop() {
  if (proc_ && proc_->running()) {
    proc_->kill(SIGTERM);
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

std::vector<unsigned long> VisibleWindowsNamed(const std::string& title) {
  RunResult r = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
  std::vector<unsigned long> ids;
  std::istringstream in(r.out);
  for (unsigned long id; in >> id;) ids.push_back(id);
  return ids;
}

unsigned long WaitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  // The tray icon's own window carries the same title; the main window is
  // the one of a real size.
  unsigned long id = 0;
  WaitUntil(
      [&] {
        for (unsigned long w : VisibleWindowsNamed(title))
          if (GeometryOf(w).width > 100) id = w;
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
    return std::regex_search(r.out, m, re) ? std::stoi(m[1]) : 0;
  };
  g.x = get("X");
  g.y = get("Y");
  g.width = get("WIDTH");
  g.height = get("HEIGHT");
  return g;
}
