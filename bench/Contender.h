#pragma once
// The programs the game benchmarks compare, each started fresh (its own
// program folder or profile) on the benchmark's display and stopped by its
// own process id: Orvix (its home page at the address given; offline, the
// same with one downloaded game in its side list), the bare single-view
// WebKitGTK program, and Chromium.
#include <memory>
#include <optional>
#include <string>

#include "tests/e2e/FindElement.h"
#include "tests/e2e/ProgramFolder.h"

enum class ContenderKind { OrvixOnline, OrvixOffline, Bare, Chromium };

// "Orvix online", "Orvix offline", "bare WebKitGTK", "Chromium".
std::string ContenderName(ContenderKind kind);
// Whether the contender brings Ruffle itself (Orvix) or its page must.
inline bool BringsRuffle(ContenderKind k) { return k == ContenderKind::OrvixOnline || k == ContenderKind::OrvixOffline; }

// The game an offline contender has downloaded, as the side list names it.
struct KeptGame {
  std::string title, movie;
};
inline const char* const kBenchTitle = "OrvixBench";

class Contender {
 public:
  // Starts `kind` showing `address`; `kept` is the offline contender's game;
  // `options` adds to its environment (an accessibility bus).
  Contender(ContenderKind kind, const std::string& address, const KeptGame* kept = nullptr,
            ProcessOptions options = {});
  ~Contender();
  Contender(const Contender&) = delete;
  Contender& operator=(const Contender&) = delete;
  double started() const { return started_; }  // epoch ms just before the process was started
  pid_t pid() const { return process_->pid(); }
  // Its engine's web processes running now.
  std::size_t WebProcesses() const;

 private:
  std::unique_ptr<ProgramFolder> folder_;
  std::unique_ptr<TempDir> profile_;
  std::unique_ptr<Process> process_;
  double started_ = 0;
};

// Where the offline contender's side list shows `kept`, found once on an
// accessibility bus (the timed runs go without one: it slows the program).
std::optional<ScreenPoint> FindKeptGame(const std::string& home, const KeptGame& kept);

// Clicks at `p` at once; the epoch ms when the click was sent.
double ClickNow(ScreenPoint p);
