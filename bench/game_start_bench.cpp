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

// One game start from a click; `samples` gets its figures.
void FromClick(GameSite& site, Kind k, const Movie& m, const KeptGame& kept, ScreenRect area, ScreenPoint click,
               Samples& samples) {
  const std::string key = ContenderName(k) + "|" + m.name + "|";
  const std::size_t linked = site.LinkPagesShown(), before = site.Reports();
  Contender c(k, PageOf(site, k, m.name + "-link"), &kept);
  if (!WaitUntil([&] { return site.LinkPagesShown() > linked; }, std::chrono::seconds(60))) return;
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
    if (!r) return;
    samples[key + "navigation start to loadeddata"].push_back(r->loaded);
    samples[key + "navigation start to two frames after loadeddata"].push_back(r->painted);
    samples[key + "click to navigation start"].push_back(r->origin - clicked);
    if (r->script > 0) samples[key + "navigation start to ruffle.js received"].push_back(r->script);
    if (r->wasm > 0) samples[key + "navigation start to Ruffle's WebAssembly received"].push_back(r->wasm);
  }
  if (k == Kind::OrvixOffline && !m.visibleOffline) return;
  if (auto seen = watch.Wait(kTimeoutMs)) {
    samples[key + "click to first frame on screen"].push_back(*seen - clicked);
    if (r) samples[key + "navigation start to first frame on screen"].push_back(*seen - r->origin);
  }
}

// One game start from the process's own start, the game as the home page.
void FromProcessStart(GameSite& site, Kind k, const Movie& m, ScreenRect area, Samples& samples) {
  const std::string key = ContenderName(k) + "|" + m.name + "|";
  const std::size_t before = site.Reports();
  ScreenWatch watch(area, m.colour);
  Contender c(k, PageOf(site, k, m.name), nullptr);
  auto r = site.WaitReport(before, kTimeoutMs);
  if (!r) return;
  samples[key + "process start to navigation start"].push_back(r->origin - c.started());
  samples[key + "process start to loadeddata"].push_back(r->origin + r->loaded - c.started());
  if (auto seen = watch.Wait(kTimeoutMs)) samples[key + "process start to first frame on screen"].push_back(*seen - c.started());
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

  const auto entry = FindKeptGame(site.Url("/tiny-link.html"), kept);
  if (!entry) std::fprintf(stderr, "the side list never showed the kept game\n");
  std::map<Kind, ScreenRect> area;
  for (Kind k : kinds) {
    auto r = Calibrate(site, k, kept, entry);
    if (!r) {
      std::fprintf(stderr, "%s never showed the movie\n", ContenderName(k).c_str());
      return 1;
    }
    area[k] = {r->x, r->y, 640, 480};
  }

  Samples samples;
  for (int i = 0; i < runs; ++i) {
    for (const Movie& m : movies)
      for (Kind k : kinds) {
        // The place of a movie's first frame: its stage in the embed's
        // middle (video-js.swf is 16:9, shown letterboxed).
        ScreenRect a = area[k];
        if (m.name == "videojs") a = {a.x + 40, a.y + 100, 560, 280};
        ScreenPoint click{area[k].x + 320, area[k].y + 240};
        if (k == Kind::OrvixOffline) click = *entry;
        FromClick(site, k, m, kept, a, click, samples);
      }
    for (Kind k : {Kind::OrvixOnline, Kind::Bare, Kind::Chromium}) FromProcessStart(site, k, movies[0], area[k], samples);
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
        if (it == samples.end()) std::printf("%16s", "-");
        else std::printf("%9.0f (%2zu)", Summarise(it->second).median, it->second.size());
      }
      std::printf("\n");
    }
  }
  std::printf("(n) = runs that reached it\n");

  auto row = [&](Kind k, const Movie& m, const std::string& figure, Kind base) {
    const double a = Median(samples, ContenderName(k) + "|" + m.name + "|" + figure);
    const double b = Median(samples, ContenderName(base) + "|" + m.name + "|" + figure);
    if (a > 0 && b > 0)
      Headline("game start, " + m.label + ", " + ContenderName(k) + ": " + figure, a, b, "ms",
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
  return 0;
}
