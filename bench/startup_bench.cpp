// Start-up of orvix against a bare single-view WebKitGTK program: the time
// from starting the process to its home page having loaded (the page reports
// its load event to the test server), and the memory (PSS) of the process with
// every process it started (web and network processes).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench/Headline.h"
#include "config/U_Config.h"
#include "tests/support/Display.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// PSS in KiB of `root` and all its descendants.
long TreePss(int root) {
  // PSS splits each shared page among the processes that map it, so adding up the tree does not
  // count shared libraries once per process.
  std::vector<int> tree{root};
  for (const ProcessInfo& p : Descendants(root)) tree.push_back(p.pid);
  long total = 0;
  for (int pid : tree) {
    // A process that has exited since the tree was listed leaves a stream that fails to open, so
    // the loop below is skipped and it adds nothing.
    std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long kb;
    std::string unit;
    while (f >> key) {
      if (key == "Pss:") {
        f >> kb >> unit;
        total += kb;
        break;
      }
      // Drops the rest of a line that is not the Pss one, so that the next read starts at a key
      // again; `unit` is only scratch space here.
      std::getline(f, unit);
    }
  }
  return total;
}

// `seconds` stays at -1 when the page did not load within the limit, and main leaves such a sample
// out of both medians.
struct Sample {
  double seconds = -1;
  long pssKb = 0;
};

Sample Measure(HttpServer& server, const std::string& tag, std::vector<std::string> argv, const std::string& dir) {
  // Taken before the process starts: the server still holds the requests of earlier runs, so only
  // a count above this one belongs to this run.
  std::size_t before = server.Requests("/loaded").size();
  ProcessOptions o;
  o.workingDir = dir;
  auto t0 = Clock::now();
  Process p(std::move(argv), o);
  Sample s;
  if (WaitUntil([&] { return server.Requests("/loaded").size() > before; }, std::chrono::seconds(60))) {
    // Read before the sleep below, so the settling time is not part of the start-up figure.
    s.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // settled memory, not the peak of loading
    s.pssKb = TreePss(p.pid());
  }
  // The process gets ten seconds to end on SIGTERM before it is killed, and is waited for again so
  // that it does not run on into the next sample.
  p.kill(SIGTERM);
  if (!p.wait(std::chrono::seconds(10))) p.kill(SIGKILL);
  p.wait(std::chrono::seconds(5));
  (void)tag;
  return s;
}

// Sorts its own copy. An even count gives the upper of the two middle values: of 1, 2, 3 and 4 it
// returns 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  ScopedXvfb display;
  HttpServer server;
  server.Add("/home.html", "text/html",
             "<html><head><title>Home</title></head><body><h1>Home</h1>"
             "<script>addEventListener('load', () => fetch('/loaded'));</script></body></html>");
  server.Add("/loaded", "text/plain", "ok");

  TempDir program;
  // The program runs from a copy with its own Data directory, so the Config.dat written below
  // replaces the copied one and leaves the build tree alone. The inner block closes the stream,
  // which puts the text on disk before the first run.
  fs::copy_file(ORVIX_PROGRAM, program / "orvix");
  fs::copy(fs::path(ORVIX_BINARY_DIR) / "Data", program / "Data", fs::copy_options::recursive);
  {
    std::ofstream c(program / "Data" / "Config.dat");
    c << "[System]\nSoftName=Orvix\nUpdatePath=\nHomePage=" << server.Url("/home.html")
      << "\nReportURL=about:blank\nCheckURL=\n";
  }

  std::vector<double> tOrvix, tBare, mOrvix, mBare;
  for (int i = 0; i < runs; ++i) {
    // The two programs take turns within each round, so a slow spell of the machine falls on both
    // and not on one alone.
    Sample a = Measure(server, "orvix", {(program / "orvix").string()}, program.str());
    Sample b = Measure(server, "bare", {ORVIX_BARE_WEBVIEW, server.Url("/home.html")}, program.str());
    if (a.seconds >= 0) tOrvix.push_back(a.seconds), mOrvix.push_back(a.pssKb / 1024.0);
    if (b.seconds >= 0) tBare.push_back(b.seconds), mBare.push_back(b.pssKb / 1024.0);
  }
  // The configuration (Config.dat, version note, fingerprint) is built
  // before any window: its share of the start-up.
  std::vector<double> tConfig;
  for (int i = 0; i < 20; ++i) {
    auto t0 = Clock::now();
    TConfig c((program / "orvix").string());
    tConfig.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  // Gives 0 when the divisor has no figure, as when no run of it loaded.
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  std::printf("Start-up to the home page's load event, median of %d runs (this machine)\n", runs);
  std::printf("%-30s %12s %12s %8s\n", "", "orvix", "bare webview", "ratio");
  std::printf("%-30s %12.3f %12.3f %8.2f\n", "seconds", Median(tOrvix), Median(tBare),
              ratio(Median(tOrvix), Median(tBare)));
  std::printf("%-30s %12.1f %12.1f %8.2f\n", "PSS with web processes, MiB", Median(mOrvix), Median(mBare),
              ratio(Median(mOrvix), Median(mBare)));
  std::printf("%-30s %12zu %12zu\n", "runs that loaded", tOrvix.size(), tBare.size());
  // With a construction of 0.002 s and a start-up of 0.5 s this prints 2.000 ms and 0.40%.
  std::printf("%-30s %12.3f ms (%.2f%% of orvix's start-up)\n", "Config construction", Median(tConfig) * 1000,
              100 * ratio(Median(tConfig), Median(tOrvix)));
  Headline("start to the home page loaded", Median(tOrvix) * 1000, Median(tBare) * 1000, "ms",
           "bare single-view WebKitGTK");
  Headline("memory, all processes (PSS)", Median(mOrvix), Median(mBare), "MiB", "bare single-view WebKitGTK");
  Headline("Config construction", Median(tConfig) * 1000, Median(tOrvix) * 1000, "ms", "orvix's start-up");
  // One run that failed to load on either side makes the exit status 1, though the table is still
  // printed from the others.
  return tOrvix.size() == static_cast<std::size_t>(runs) && tBare.size() == static_cast<std::size_t>(runs) ? 0 : 1;
}
