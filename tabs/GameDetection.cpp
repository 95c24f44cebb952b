#include "tabs/GameDetection.h"

#include <cmath>
#include <cstdlib>
#include <fenv.h>

double RoundHalfEven(double v) {
  // nearbyint follows the current rounding mode, which is to-nearest-even
  // unless someone changed it; say so explicitly.
  const int old = fegetround();
  fesetround(FE_TONEAREST);
  double r = std::nearbyint(v);
  fesetround(old);
  return r;
}

std::optional<std::string> ApplyGameProbe(GameFields& f, const GameProbe& p) {
  std::optional<std::string> caption;
  if (p.name) {
    f.GameTitle = *p.name;
    caption = f.GameTitle;
  }
  switch (p.movie) {
    case GameProbe::Movie::Frame:
    case GameProbe::Movie::Failed:
      f.MovieURL.clear();
      f.HasMovie = false;
      break;
    case GameProbe::Movie::NoTitle:
    case GameProbe::Movie::EmptyPath:
      break;
    case GameProbe::Movie::Measured:
      if (std::isfinite(p.percent) && RoundHalfEven(p.percent) == 100) {
        f.MovieURL = "http://" + p.host + p.path;
        f.HasMovie = true;
      } else {
        f.MovieURL.clear();
        f.HasMovie = false;
      }
      break;
  }
  return caption;
}

std::string GameProbeScript(bool titleSet, bool topDocument, bool readName) {
  return std::string("(function (titleSet, top, readName) {\n") +
         "  var r = {};\n"
         "  if (readName) try {\n"
         "    var v = n;\n"
         "    if (v !== null) r.name = v === undefined ? '' : String(v);\n"
         "  } catch (e) {}\n"
         "  if (!top) { r.movie = 'frame'; return r; }\n"
         "  if (!(r.name !== undefined ? r.name !== '' : titleSet)) { r.movie = 'notitle'; return r; }\n"
         "  try {\n"
         "    var host = document.domain;\n"
         "    var path = f;\n"
         "    if (path === null) throw new Error('f is null');\n"
         "    path = path === undefined ? '' : String(path);\n"
         "    if (path === '') { r.movie = 'emptypath'; return r; }\n"
         "    window.nPercent = Math.abs(movie.PercentLoaded());\n"
         "    var p = window.nPercent;\n"
         "    if (typeof p !== 'number' || !isFinite(p)) throw new Error('no percentage');\n"
         "    r.movie = 'measured'; r.host = String(host); r.path = path; r.percent = String(p);\n"
         "  } catch (e) { r.movie = 'failed'; }\n"
         "  return r;\n"
         "})(" +
         (titleSet ? "true" : "false") + ", " + (topDocument ? "true" : "false") + ", " +
         (readName ? "true" : "false") + ")";
}

GameProbe ParseGameProbe(const std::optional<std::string>& name, const std::string& movie, const std::string& host,
                         const std::string& path, const std::string& percent) {
  GameProbe p;
  p.name = name;
  if (movie == "frame") {
    p.movie = GameProbe::Movie::Frame;
  } else if (movie == "notitle") {
    p.movie = GameProbe::Movie::NoTitle;
  } else if (movie == "emptypath") {
    p.movie = GameProbe::Movie::EmptyPath;
  } else if (movie == "measured") {
    char* end = nullptr;
    p.percent = std::strtod(percent.c_str(), &end);
    p.movie = end && *end == 0 && !percent.empty() ? GameProbe::Movie::Measured : GameProbe::Movie::Failed;
    p.host = host;
    p.path = path;
  } else {
    p.movie = GameProbe::Movie::Failed;
  }
  return p;
}
