// From a click (and from navigation start, and from process start) to a
// playing game: Orvix online (a game link on its home page), Orvix offline
// (the game in its side list), the bare single-view WebKitGTK program and
// Chromium, all with the same Ruffle, on a tiny generated movie and on a
// real 71 KB ActionScript 3 movie. Each figure is the median of runs taken
// in turns.
//
//   navigation start -> loadeddata   the page's performance.now() at Ruffle's
//                                    event, reported to the loopback server
//   -> first frame on screen         the display polled for the movie's
//                                    colour over its place on the screen
//
// The player page of an offline game is the program's own, so offline there
// is no page of ours to report: the offline figures go from the click.
//
// A contender that fails a run (what it had to show never came) is counted
// and told, and marked failed in its headline rows; one that cannot be
// measured at all is left out. The others go on, and the benchmark exits 1
// at its end.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "bench/Contender.h"
#include "bench/GameSite.h"
#include "bench/Headline.h"
#include "bench/Measure.h"
#include "bench/ScreenWatch.h"
#include "tests/support/Display.h"
#include "tests/support/Swf.h"

namespace fs = std::filesystem;
using Kind = ContenderKind;

namespace {

constexpr int kTimeoutMs = 60000;

struct Movie {
  std::string name, label, bytes;
  std::uint32_t colour;    // what its first frame shows
  bool visibleOffline;     // not the player page's own black
};

// One sample list per figure, keyed by "<contender>|<movie>|<figure>".
using Samples = std::map<std::string, std::vector<double>>;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string PageOf(const GameSite& site, Kind k, const std::string& page) {
  return site.Url("/" + page + (BringsRuffle(k) ? "" : "-own") + ".html");
}

// Where the movie shows on the screen: the tiny movie's colour found once
// on each contender (640x480 at the page's top left).
std::optional<ScreenRect> Calibrate(GameSite& site, Kind k, const KeptGame& kept, std::optional<ScreenPoint> entry) {
  std::size_t before = site.Reports();
  Contender c(k, PageOf(site, k, k == Kind::OrvixOffline ? "tiny-link" : "tiny"), &kept);
  if (k == Kind::OrvixOffline) {
    if (!entry || !WaitUntil([&] { return site.LinkPagesShown() > 0; }, std::chrono::seconds(60))) return {};
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ClickNow(*entry);
  } else if (!site.WaitReport(before, kTimeoutMs)) {
    return {};
  }
  std::optional<ScreenRect> r;
  WaitUntil([&] { return (r = FindColour(0x3366CC)) && r->width >= 600 && r->height >= 440; },
            std::chrono::seconds(30));
  return r;
}

// One game start from a click; `samples` gets its figures. False when the
// contender failed the run: something it had to show never came.
bool FromClick(GameSite& site, Kind k, const Movie& m, const KeptGame& kept, ScreenRect area, ScreenPoint click,
               Samples& samples) {
  const std::string key = ContenderName(k) + "|" + m.name + "|";
  const std::size_t linked = site.LinkPagesShown(), before = site.Reports();
  Contender c(k, PageOf(site, k, m.name + "-link"), &kept);
  if (!WaitUntil([&] { return site.LinkPagesShown() > linked; }, std::chrono::seconds(60))) return false;
  // The window settled (the side pages too) before the click, for everyone.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ScreenWatch watch(area, m.colour);
  const std::size_t processes = c.WebProcesses();
  const double clicked = ClickNow(click);
  if (k == Kind::OrvixOffline) {
    // The player's tab has a web process of its own: when it was there.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (c.WebProcesses() <= processes && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (c.WebProcesses() > processes) samples[key + "click to a new web process"].push_back(EpochMs() - clicked);
  }
  std::optional<PageReport> r;
  if (k != Kind::OrvixOffline) {
    r = site.WaitReport(before, kTimeoutMs);
    if (!r) return false;
    samples[key + "navigation start to loadeddata"].push_back(r->loaded);
    samples[key + "navigation start to two frames after loadeddata"].push_back(r->painted);
    samples[key + "click to navigation start"].push_back(r->origin - clicked);
    if (r->script > 0) samples[key + "navigation start to ruffle.js received"].push_back(r->script);
    if (r->wasm > 0) samples[key + "navigation start to Ruffle's WebAssembly received"].push_back(r->wasm);
  }
  if (k == Kind::OrvixOffline && !m.visibleOffline) return true;
  auto seen = watch.Wait(kTimeoutMs);
  if (!seen) return false;
  samples[key + "click to first frame on screen"].push_back(*seen - clicked);
  if (r) samples[key + "navigation start to first frame on screen"].push_back(*seen - r->origin);
  return true;
}

// One game start from the process's own start, the game as the home page;
// false when the contender failed the run.
bool FromProcessStart(GameSite& site, Kind k, const Movie& m, ScreenRect area, Samples& samples) {
  const std::string key = ContenderName(k) + "|" + m.name + "|";
  const std::size_t before = site.Reports();
  ScreenWatch watch(area, m.colour);
  Contender c(k, PageOf(site, k, m.name), nullptr);
  auto r = site.WaitReport(before, kTimeoutMs);
  if (!r) return false;
  samples[key + "process start to navigation start"].push_back(r->origin - c.started());
  samples[key + "process start to loadeddata"].push_back(r->origin + r->loaded - c.started());
  auto seen = watch.Wait(kTimeoutMs);
  if (!seen) return false;
  samples[key + "process start to first frame on screen"].push_back(*seen - c.started());
  return true;
}

// The runs a contender failed, by "<contender>|<movie>|<start>" (start:
// "click" or "process"), and the contenders that could not be measured at
// all, with why.
struct Failures {
  std::map<std::string, int> runs;
  std::map<Kind, std::string> whole;
  static std::string Start(const std::string& figure) {
    return figure.rfind("process start", 0) == 0 ? "process" : "click";
  }
  bool Failed(Kind k, const std::string& movie, const std::string& figure) const {
    auto it = runs.find(ContenderName(k) + "|" + movie + "|" + Start(figure));
    return whole.count(k) || (it != runs.end() && it->second > 0);
  }
  bool Any() const {
    for (const auto& [key, n] : runs)
      if (n > 0) return true;
    return !whole.empty();
  }
};

// Whether a run of `k` on `m` measures `figure` at all: offline there is no
// page of ours to report, and the player page's own black hides a black
// first frame.
bool Measures(Kind k, const Movie& m, const std::string& figure) {
  if (k != Kind::OrvixOffline) return figure != "click to a new web process";
  if (figure == "click to first frame on screen") return m.visibleOffline;
  return figure == "click to a new web process";
}

double Median(const Samples& s, const std::string& key) {
  auto it = s.find(key);
  return it == s.end() || it->second.empty() ? 0 : Summarise(it->second).median;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
  ScopedXvfb display;
  GameSite site((fs::path(ORVIX_BINARY_DIR) / "Data" / "ruffle").string());
  if (const char* r = std::getenv("ORVIX_BENCH_RENDERER")) site.SetRenderer(r);
  const std::vector<Movie> movies = {
      {"tiny", "generated movie", MakeSwf(0x33, 0x66, 0xCC, 640, 480), 0x3366CC, true},
      {"videojs", "video-js.swf (71 KB, ActionScript 3)",
       ReadAll(ORVIX_SOURCE_DIR "/node_modules/@brightcove/videojs-flashls-swf/dist/video-js.swf"), 0x000000, false}};
  for (const Movie& m : movies) site.AddGame(m.name, m.bytes);
  const KeptGame kept{"离线小游戏", movies[0].bytes};
  const std::vector<Kind> kinds = {Kind::OrvixOnline, Kind::OrvixOffline, Kind::Bare, Kind::Chromium};

  // A contender that fails is told and left out from then on; the others
  // are measured all the same.
  Failures failures;
  const auto entry = FindKeptGame(site.Url("/tiny-link.html"), kept);
  if (!entry) failures.whole[Kind::OrvixOffline] = "the side list never showed the kept game";
  std::map<Kind, ScreenRect> area;
  for (Kind k : kinds) {
    if (failures.whole.count(k)) continue;
    if (auto r = Calibrate(site, k, kept, entry))
      area[k] = {r->x, r->y, 640, 480};
    else
      failures.whole[k] = "never showed the movie";
  }
  for (const auto& [k, why] : failures.whole) std::fprintf(stderr, "%s failed: %s\n", ContenderName(k).c_str(), why.c_str());
  auto measured = [&](Kind k) { return !failures.whole.count(k); };

  Samples samples;
  for (int i = 0; i < runs; ++i) {
    for (const Movie& m : movies)
      for (Kind k : kinds) {
        if (!measured(k)) continue;
        // The place of a movie's first frame: its stage in the embed's
        // middle (video-js.swf is 16:9, shown letterboxed).
        ScreenRect a = area[k];
        if (m.name == "videojs") a = {a.x + 40, a.y + 100, 560, 280};
        ScreenPoint click{area[k].x + 320, area[k].y + 240};
        if (k == Kind::OrvixOffline) click = *entry;
        if (!FromClick(site, k, m, kept, a, click, samples)) {
          ++failures.runs[ContenderName(k) + "|" + m.name + "|click"];
          std::fprintf(stderr, "%s failed run %d of %s from a click\n", ContenderName(k).c_str(), i + 1, m.name.c_str());
        }
      }
    for (Kind k : {Kind::OrvixOnline, Kind::Bare, Kind::Chromium})
      if (measured(k) && !FromProcessStart(site, k, movies[0], area[k], samples)) {
        ++failures.runs[ContenderName(k) + "|" + movies[0].name + "|process"];
        std::fprintf(stderr, "%s failed run %d of %s from its start\n", ContenderName(k).c_str(), i + 1,
                     movies[0].name.c_str());
      }
  }

  const std::vector<std::string> figures = {"click to first frame on screen",
                                            "click to navigation start",
                                            "click to a new web process",
                                            "navigation start to ruffle.js received",
                                            "navigation start to Ruffle's WebAssembly received",
                                            "navigation start to loadeddata",
                                            "navigation start to two frames after loadeddata",
                                            "navigation start to first frame on screen",
                                            "process start to navigation start",
                                            "process start to loadeddata",
                                            "process start to first frame on screen"};
  std::printf("Game start, ms, median of %d runs taken in turns (renderer: %s)\n", runs,
              site.renderer().empty() ? "Ruffle's choice" : site.renderer().c_str());
  for (const Movie& m : movies) {
    std::printf("\n%s\n%-50s", m.label.c_str(), "");
    for (Kind k : kinds) std::printf("%16s", ContenderName(k).c_str());
    std::printf("\n");
    for (const std::string& f : figures) {
      std::printf("%-50s", f.c_str());
      for (Kind k : kinds) {
        auto it = samples.find(ContenderName(k) + "|" + m.name + "|" + f);
        const bool started = Failures::Start(f) == "click" || m.name == movies[0].name;
        if (!measured(k) && Measures(k, m, f) && started) std::printf("%16s", "failed");
        else if (it == samples.end()) std::printf("%16s", "-");
        else std::printf("%9.0f (%2zu)", Summarise(it->second).median, it->second.size());
      }
      std::printf("\n");
    }
    for (const auto& [start, label] : {std::pair<std::string, const char*>{"click", "runs failed, from a click"},
                                       {"process", "runs failed, from the process start"}}) {
      if (start == "process" && m.name != movies[0].name) continue;  // started so with the first only
      std::printf("%-50s", label);
      for (Kind k : kinds) {
        auto it = failures.runs.find(ContenderName(k) + "|" + m.name + "|" + start);
        if (!measured(k)) std::printf("%16s", "all");
        else std::printf("%16d", it == failures.runs.end() ? 0 : it->second);
      }
      std::printf("\n");
    }
  }
  std::printf("(n) = runs that reached it; a contender that failed a run is failed in the headline rows\n");

  auto row = [&](Kind k, const Movie& m, const std::string& figure, Kind base) {
    if (!Measures(k, m, figure) || !Measures(base, m, figure)) return;
    const bool aFailed = failures.Failed(k, m.name, figure), bFailed = failures.Failed(base, m.name, figure);
    const double a = Median(samples, ContenderName(k) + "|" + m.name + "|" + figure);
    const double b = Median(samples, ContenderName(base) + "|" + m.name + "|" + figure);
    if ((a > 0 || aFailed) && (b > 0 || bFailed))
      Headline("game start, " + m.label + ", " + ContenderName(k) + ": " + figure,
               aFailed ? HeadlineFigure() : HeadlineFigure(a), bFailed ? HeadlineFigure() : HeadlineFigure(b), "ms",
               ContenderName(base) == "Chromium" ? "Chromium + Ruffle" : "bare WebKitGTK + Ruffle");
  };
  for (const Movie& m : movies)
    for (Kind base : {Kind::Chromium, Kind::Bare}) {
      for (Kind k : {Kind::OrvixOnline, Kind::OrvixOffline}) row(k, m, "click to first frame on screen", base);
      row(Kind::OrvixOnline, m, "navigation start to loadeddata", base);
      row(Kind::OrvixOnline, m, "navigation start to first frame on screen", base);
      if (base == Kind::Bare) row(Kind::Bare, m, "navigation start to first frame on screen", Kind::Chromium);
    }
  for (const char* f : {"process start to loadeddata", "process start to first frame on screen"})
    for (Kind base : {Kind::Chromium, Kind::Bare}) row(Kind::OrvixOnline, movies[0], f, base);
  return failures.Any() ? 1 : 0;
}
