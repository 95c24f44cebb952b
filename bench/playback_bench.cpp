// The frame rate each contender sustains on a busy movie: 1,000 squares moving
// on every frame at 60 frames a second, median of runs taken in turns, each
// over 10 s after a second to settle:
//   the movie's frames   its own frame counter and clock, which it reports
//                        every 60 frames to the loopback server (Ruffle runs
//                        frames it could not draw in time, so this stays
//                        near 60 for everyone)
//   animation frames     the page's own requestAnimationFrame count, in
//                        which Ruffle draws (not on the offline player page)
//   frames on screen     how often the middle of the movie changes on the
//                        display
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "bench/BusyMovie.h"
#include "bench/Contender.h"
#include "bench/GameSite.h"
#include "bench/Headline.h"
#include "bench/Measure.h"
#include "bench/ScreenWatch.h"
#include "tests/support/Display.h"

namespace fs = std::filesystem;
using Kind = ContenderKind;

namespace {

// n (frames) and t (ms) of a report's query.
bool Count(const std::string& target, const char* path, double& n, double& t) {
  return std::sscanf(target.c_str(), (std::string(path) + "?n=%lf&t=%lf").c_str(), &n, &t) == 2;
}

// The rate of the counter `path` reports from `since` on: over `seconds`,
// once its clock is past `settled` ms.
std::optional<double> RateOf(GameSite& site, const char* path, std::size_t since, double settled, int seconds) {
  auto all = site.server().Requests(path);
  double n0 = -1, t0 = 0, n1 = 0, t1 = 0, n, t;
  for (std::size_t i = since; i < all.size(); ++i) {
    if (!Count(all[i].target, path, n, t) || t < settled) continue;
    if (n0 < 0) n0 = n, t0 = t;
    if (t - t0 <= seconds * 1000.0) n1 = n, t1 = t;
  }
  if (n0 < 0 || t1 <= t0) return {};
  return (n1 - n0) * 1000 / (t1 - t0);
}

struct Rates {
  // The movie's frames, the page's animation frames, the changes of the
  // movie's middle on the screen.
  std::optional<double> movie, drawn, shown;
};

// Frames a second over `seconds` of play, once the movie has played a second.
Rates Rate(GameSite& site, Kind k, const std::string& address, const KeptGame& kept,
           std::optional<ScreenPoint> entry, int seconds) {
  const std::size_t first = site.server().Requests("/first").size(), ticks = site.server().Requests("/tick").size();
  const std::size_t drawn = site.server().Requests("/drawn").size(), reports = site.Reports();
  const std::size_t linked = site.LinkPagesShown();
  Contender c(k, address, &kept);
  if (k == Kind::OrvixOffline) {
    if (!entry || !WaitUntil([&] { return site.LinkPagesShown() > linked; }, std::chrono::seconds(60))) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ClickNow(*entry);
  }
  if (!WaitUntil([&] { return site.server().Requests("/first").size() > first; }, std::chrono::seconds(60)))
    return {};
  // The page's clock runs from its navigation start: its counts from a
  // second after the movie's first frame.
  const double since = EpochMs();
  Rates r;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (auto stage = FindColour(kBusyBackground)) {
    ScreenFrames frames({stage->x + stage->width / 2 - 64, stage->y + stage->height / 2 - 64, 128, 128});
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    r.shown = frames.Rate();
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  r.movie = RateOf(site, "/tick", ticks, 1000, seconds);
  if (auto report = site.WaitReport(reports, 1000); report && k != Kind::OrvixOffline)
    r.drawn = RateOf(site, "/drawn", drawn, since - report->origin + 1000, seconds);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const int seconds = 10;
  const int kShapes = std::getenv("ORVIX_BENCH_SHAPES") ? std::atoi(std::getenv("ORVIX_BENCH_SHAPES")) : 1000;
  ScopedXvfb display;
  GameSite site((fs::path(ORVIX_BINARY_DIR) / "Data" / "ruffle").string());
  if (const char* r = std::getenv("ORVIX_BENCH_RENDERER")) site.SetRenderer(r);
  const std::string movie = MakeBusySwf(kShapes, site.Url("/"));
  site.AddGame("busy", movie);
  const KeptGame kept{"离线小游戏", movie};
  const std::vector<Kind> kinds = {Kind::OrvixOnline, Kind::OrvixOffline, Kind::Bare, Kind::Chromium};
  const auto entry = FindKeptGame(site.Url("/busy-link.html"), kept);
  if (!entry) std::fprintf(stderr, "the side list never showed the kept game\n");

  // A run whose movie never counted its frames is one its contender failed:
  // told, counted and marked failed in the contender's headline rows; the
  // others go on, and the benchmark exits 1 at its end.
  std::map<Kind, std::vector<double>> fps, drawn, shown;
  std::map<Kind, int> failed;
  for (int i = 0; i < runs; ++i)
    for (Kind k : kinds) {
      const std::string page = k == Kind::OrvixOffline ? "/busy-link.html" : BringsRuffle(k) ? "/busy.html" : "/busy-own.html";
      Rates r = Rate(site, k, site.Url(page), kept, entry, seconds);
      if (!r.movie) {
        ++failed[k];
        std::fprintf(stderr, "%s failed run %d: its movie never counted its frames\n", ContenderName(k).c_str(), i + 1);
      }
      if (r.movie) fps[k].push_back(*r.movie);
      if (r.drawn) drawn[k].push_back(*r.drawn);
      if (r.shown) shown[k].push_back(*r.shown);
    }
  std::printf("Playback of %d moving squares at 60 frames a second, frames a second over %d s, median of %d runs "
              "(renderer: %s)\n%-16s %24s %24s %24s\n",
              kShapes, seconds, runs,
              site.renderer().empty() ? "Ruffle's choice" : site.renderer().c_str(), "",
              "movie's frames", "page's animation frames", "frames on screen");
  auto cell = [](const std::vector<double>& v) {
    char text[64] = "-";
    if (!v.empty()) {
      Figures f = Summarise(v);
      std::snprintf(text, sizeof text, "%.1f (%.1f to %.1f)", f.median, f.min, f.max);
    }
    return std::string(text);
  };
  for (Kind k : kinds)
    std::printf("%-16s %24s %24s %24s   %d of %d runs failed\n", ContenderName(k).c_str(), cell(fps[k]).c_str(),
                cell(drawn[k]).c_str(), cell(shown[k]).c_str(), failed[k], runs);
  for (auto* figure : {&fps, &shown}) {
    const std::string what = figure == &fps ? "movie's frames a second" : "frames on screen a second";
    auto median = [&](Kind k) { return (*figure)[k].empty() ? 0 : Summarise((*figure)[k]).median; };
    auto value = [&](Kind k) { return failed[k] > 0 ? HeadlineFigure() : HeadlineFigure(median(k)); };
    for (Kind k : {Kind::OrvixOnline, Kind::OrvixOffline})
      for (Kind base : {Kind::Chromium, Kind::Bare})
        if ((median(k) > 0 || failed[k] > 0) && (median(base) > 0 || failed[base] > 0))
          Headline("playback, busy movie, " + ContenderName(k) + ": " + what, value(k), value(base), "fps",
                   base == Kind::Chromium ? "Chromium + Ruffle" : "bare WebKitGTK + Ruffle");
  }
  for (Kind k : kinds)
    if (failed[k] > 0) return 1;
  return 0;
}
