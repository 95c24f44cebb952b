#pragma once
// The loopback site the game benchmarks play from: Ruffle's own files (for
// the contenders that bring no Ruffle of their own), game pages and their
// movies, a link page per game, and the reports the pages and movies send
// back. Every page reports on performance.timeOrigin's clock (milliseconds
// since the Unix epoch), so figures of different processes compare.
#include <optional>
#include <string>

#include "tests/support/HttpServer.h"

struct PageReport {
  double origin = 0;   // the page's navigation start, epoch ms
  double loaded = 0;   // Ruffle's loadeddata, ms after navigation start
  double painted = 0;  // two animation frames after it
  double script = 0;   // ruffle.js received (0: not seen), ms after navigation start
  double wasm = 0;     // Ruffle's WebAssembly received (0: not seen)
};

class GameSite {
 public:
  // Ruffle's files from `ruffleDir`, served under /ruffle/.
  explicit GameSite(const std::string& ruffleDir);
  HttpServer& server() { return server_; }
  // Adds the movie `bytes` at /<name>.swf with its game pages:
  //   /<name>.html       Ruffle comes from the browser (Orvix's tabs)
  //   /<name>-own.html   the page loads Ruffle itself from /ruffle/, with
  //                      the configuration Orvix gives its tabs
  // and a link page /<name>-link[-own].html whose whole area is a link to it.
  void AddGame(const std::string& name, const std::string& bytes);
  std::string Url(const std::string& path) const { return server_.Url(path); }
  // Reports arrived so far: game pages, link pages.
  std::size_t Reports() const { return server_.Requests("/report").size(); }
  std::size_t LinkPagesShown() const { return server_.Requests("/linked").size(); }
  // The report after the first `before`, once it arrives within `timeoutMs`.
  std::optional<PageReport> WaitReport(std::size_t before, int timeoutMs) const;
  // The Ruffle renderer the own-Ruffle pages ask for ("" = Ruffle's
  // choice); at first the one Orvix's tabs ask for (resources/scripts/movie-helper.js).
  void SetRenderer(const std::string& renderer) { renderer_ = renderer; }
  const std::string& renderer() const { return renderer_; }

 private:
  std::string Page(const std::string& name, bool ownRuffle) const;
  HttpServer server_;
  std::string renderer_ = "canvas";
};

// Milliseconds since the Unix epoch now, the pages' clock.
double EpochMs();
