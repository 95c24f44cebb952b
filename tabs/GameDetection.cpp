/*
 * Decides a tab's game title and movie address by two routes. The page script's answer goes
 * through ParseGameProbe into a GameProbe, which ApplyGameProbe writes into the fields. Players'
 * reports become PlayedMovie records, from which ChooseMovie picks one for ApplyPlayedMovie. The
 * second route rests on IsMovieAddress, the first on the measured percentage and the address
 * length. The functions keep no state: the caller owns the fields and the list of players.
 */
#include "tabs/GameDetection.h"

#include <cmath>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <fenv.h>
#include <glib.h>

#include "platform/PageScripts.h"
#include "platform/SchemePaths.h"

namespace {
// Counts the bytes that do not continue a UTF-8 sequence (10xxxxxx), so a two-byte letter counts
// once.
std::size_t Characters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// GLib's rule, the list's too: no surrogates, overlong forms or NUL.
bool ValidUtf8(const std::string& s) { return g_utf8_validate_len(s.data(), s.size(), nullptr); }
}  // namespace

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
    // Both leave the movie address and its flag as they were.
    case GameProbe::Movie::NoTitle:
    case GameProbe::Movie::EmptyPath:
      break;
    case GameProbe::Movie::Measured:
      // strtod also accepts "nan" and "inf", so finiteness is tested first. Halves go to the even
      // number: 99.5 and 100.5 both pass as 100, 99.4 does not.
      if (std::isfinite(p.percent) && RoundHalfEven(p.percent) == 100 &&
          Characters("http://" + p.host + p.path) <= kMaxMovieAddress) {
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
  return PageScriptCall("game-probe.js",
                        ScriptConfig().Set("titleSet", titleSet).Set("top", topDocument).Set("readName", readName));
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
    // The whole text must be a number: "100px" stops strtod early and fails. An empty text also
    // leaves end at the terminator, hence its own test.
    p.movie = end && *end == 0 && !percent.empty() ? GameProbe::Movie::Measured : GameProbe::Movie::Failed;
    p.host = host;
    p.path = path;
  } else {
    p.movie = GameProbe::Movie::Failed;
  }
  return p;
}

PlayedMovie PlayedMovieOf(const PlayerMessage& report) {
  PlayedMovie m;
  m.url = report.url;
  m.area = report.area;
  m.flashVars = report.flashVars;
  if (IsMovieAddress(report.base)) m.base = report.base;
  return m;
}

bool IsMovieAddress(const std::string& url) {
  const std::optional<UriParts> parts = SplitUri(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || !parts->host || parts->host->empty())
    return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return ValidUtf8(url) && Characters(url) <= kMaxMovieAddress;
}

const PlayedMovie* ChooseMovie(const std::vector<PlayedMovie>& played) {
  const PlayedMovie* best = nullptr;
  for (const auto& m : played)
    if (m.area > 0 && IsMovieAddress(m.url) && (!best || m.area > best->area)) best = &m;
  return best;
}

// Cuts the query and fragment first, so a slash in them is not taken for a folder's, and decodes
// after the split, so %2F does not divide the name. A path ending in "/x/My%20Game.swf?v=1" gives
// "My Game".
std::string PlayedGameTitle(const std::string& title, const std::string& url) {
  if (!title.empty()) return title;
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (auto decoded = PercentDecodeOnce(name); decoded && ValidUtf8(*decoded)) name = *decoded;
  std::size_t dot = name.find_last_of('.');
  // A leading dot starts no extension: ".swf" stays whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? url : name;
}

std::string ApplyPlayedMovie(GameFields& f, const PlayedMovie& m, const std::string& title) {
  f.GameTitle = PlayedGameTitle(title, m.url);
  f.MovieURL = m.url;
  f.HasMovie = true;
  return f.GameTitle;
}
