/*
 * Runs one of the compared programs from a fresh folder or profile and stops it again on
 * destruction. The constructor prepares the files first, then notes the time and starts the
 * process, so preparation stays out of the measured time. FindKeptGame uses a short run of its own
 * to find where a game is listed, a point that ClickNow can take.
 */
#include "bench/Contender.h"

#include <signal.h>

#include <fstream>

#include "bench/GameSite.h"

namespace {
// Names both the movie file and its entry in gamelocal.xml; the two must match for the entry to
// lead to the movie.
constexpr const char* kStamp = "20240101000000.swf";
}

std::string ContenderName(ContenderKind kind) {
  switch (kind) {
    case ContenderKind::OrvixOnline: return "Orvix online";
    case ContenderKind::OrvixOffline: return "Orvix offline";
    case ContenderKind::Bare: return "bare WebKitGTK";
    case ContenderKind::Chromium: return "Chromium";
  }
  return "";
}

Contender::Contender(ContenderKind kind, const std::string& address, const KeptGame* kept, ProcessOptions o) {
  std::vector<std::string> argv;
  if (BringsRuffle(kind)) {
    folder_ = std::make_unique<ProgramFolder>();
    folder_->WriteConfig(address, kBenchTitle);
    if (kind == ContenderKind::OrvixOffline && kept) {
      // Each stream is a temporary, closed at the end of its statement, so both files are complete
      // before the process starts.
      std::ofstream(folder_->data("Flash") / kStamp, std::ios::binary) << kept->movie;
      std::ofstream(folder_->data("gamelocal.xml"), std::ios::binary)
          << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games><item><txt>" << kept->title << "</txt><url>"
          << kStamp << "</url></item></games>\n";
    }
    argv = {(folder_->dir() / "orvix").string()};
    o.workingDir = folder_->dir().string();
  } else {
    profile_ = std::make_unique<TempDir>();
    if (kind == ContenderKind::Bare) {
      // A fresh cache and website data each run, as Chromium's profile.
      o.env["XDG_CACHE_HOME"] = (profile_->path() / "cache").string();
      o.env["XDG_DATA_HOME"] = (profile_->path() / "data").string();
      argv = {ORVIX_BARE_WEBVIEW, address};
    } else {
      argv = {"chromium", "--no-sandbox", "--user-data-dir=" + profile_->str(), "--no-first-run",
              "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--password-store=basic", "--window-position=0,0", "--window-size=960,680",
              "--app=" + address};
    }
    o.workingDir = profile_->str();
  }
  started_ = EpochMs();
  process_ = std::make_unique<Process>(std::move(argv), o);
}

// SIGTERM gives the program 10 seconds to leave before SIGKILL; the last wait collects it. The
// members then go in reverse order, the process before the folder or profile it used.
Contender::~Contender() {
  process_->kill(SIGTERM);
  if (!process_->wait(std::chrono::seconds(10))) process_->kill(SIGKILL);
  process_->wait(std::chrono::seconds(5));
}

std::size_t Contender::WebProcesses() const {
  std::size_t n = 0;
  // Linux cuts process names to 15 characters, hence the missing last "s". Chromium's processes
  // are not counted.
  for (const ProcessInfo& p : Descendants(process_->pid())) n += p.name == "WebKitWebProces";
  return n;
}

std::optional<ScreenPoint> FindKeptGame(const std::string& home, const KeptGame& kept) {
  ScopedAccessibilityBus bus;
  // Declared after the bus, so the program is stopped before the bus goes.
  Contender orvix(ContenderKind::OrvixOffline, home, &kept, bus.Options());
  const unsigned long win = WaitForWindow(kBenchTitle, std::chrono::seconds(60));
  if (!win) return std::nullopt;
  return SideListEntry(bus, kBenchTitle, win, kept.title, std::chrono::seconds(60));
}

double ClickNow(ScreenPoint p) {
  // With --sync xdotool returns once the pointer has moved, so the move is not part of the click's
  // time.
  Run({"xdotool", "mousemove", "--sync", std::to_string(p.x), std::to_string(p.y)});
  // xdotool sends the click as soon as it runs; its exit is seen later.
  const double t = EpochMs();
  Run({"xdotool", "click", "1"});
  return t;
}
