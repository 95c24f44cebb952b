#include "bench/GameSite.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/Process.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The value of `key` in a query string, as a number.
double Field(const std::string& target, const std::string& key) {
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return 0;
  std::istringstream in(target.substr(q + 1));
  for (std::string pair; std::getline(in, pair, '&');)
    if (pair.rfind(key + "=", 0) == 0) return std::stod(pair.substr(key.size() + 1));
  return 0;
}

// Sent once per page: Ruffle's loadeddata on the page's clock, then two
// animation frames later (the frame after it has been drawn). And every
// second, how many animation frames the page has had: Ruffle draws in them,
// so a player that cannot keep up with its movie shows here even when it
// runs the movie's frames in full.
const char* const kReporter = R"JS(<script>
(function () {
  var frames = 0;
  var count = function () { ++frames; requestAnimationFrame(count); };
  requestAnimationFrame(count);
  setInterval(function () { fetch('/drawn?n=' + frames + '&t=' + performance.now()); }, 1000);
  var done = false;
  document.addEventListener('loadeddata', function () {
    if (done) return;
    done = true;
    var loaded = performance.now();
    requestAnimationFrame(function () { requestAnimationFrame(function () {
      // Where the time went before: Ruffle's script and its WebAssembly in.
      var end = function (suffix) {
        var t = 0;
        performance.getEntriesByType('resource').forEach(function (e) {
          if (e.name.slice(-suffix.length) === suffix) t = Math.max(t, e.responseEnd);
        });
        return t;
      };
      fetch('/report?origin=' + performance.timeOrigin + '&loaded=' + loaded + '&painted=' + performance.now() +
            '&script=' + end('/ruffle.js') + '&wasm=' + end('.wasm'));
    }); });
  }, true);
})();
</script>)JS";

}  // namespace

double EpochMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

GameSite::GameSite(const std::string& ruffleDir) {
  const std::map<std::string, std::string> types = {{".js", "text/javascript"}, {".wasm", "application/wasm"},
                                                    {".json", "application/json"}, {".map", "application/json"}};
  for (const auto& e : fs::directory_iterator(ruffleDir)) {
    auto t = types.find(e.path().extension().string());
    if (t != types.end()) server_.Add("/ruffle/" + e.path().filename().string(), t->second, Read(e.path()));
  }
  // The movie's own reports (the busy movie), read from any origin.
  for (const char* path : {"/report", "/linked", "/first", "/tick", "/drawn"})
    server_.Add(path, "text/plain", "ok=1", {{"Access-Control-Allow-Origin", "*"}});
}

std::string GameSite::Page(const std::string& name, bool ownRuffle) const {
  std::string ruffle;
  if (ownRuffle) {
    // What Orvix's tab loader gives Ruffle, and the renderer asked for.
    ruffle = "<script>window.RufflePlayer = {config: {publicPath: '/ruffle/', autoplay: 'on', unmuteOverlay: "
             "'hidden'" + (renderer_.empty() ? std::string() : ", preferredRenderer: '" + renderer_ + "'") +
             "}};</script><script src='/ruffle/ruffle.js'></script>";
  }
  return "<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + name + "</title><script>var n = '" + name +
         "'; var f = ':" + std::to_string(server_.port()) + "/" + name + ".swf';</script>" + kReporter + ruffle +
         "</head><body style='margin:0;background:#808080'><embed name='movie' src='/" + name +
         ".swf' width='640' height='480'></body></html>";
}

void GameSite::AddGame(const std::string& name, const std::string& bytes) {
  server_.Add("/" + name + ".swf", "application/x-shockwave-flash", bytes);
  for (bool own : {false, true}) {
    const std::string suffix = own ? "-own" : "";
    server_.Add("/" + name + suffix + ".html", "text/html", Page(name, own));
    server_.Add("/" + name + "-link" + suffix + ".html", "text/html",
                "<!DOCTYPE html><html><head><meta charset='utf-8'><title>link</title></head>"
                "<body style='margin:0;background:#808080'><a href='/" + name + suffix +
                    ".html' style='position:fixed;inset:0;display:block'>play</a>"
                    "<script>addEventListener('load', function () { fetch('/linked'); });</script></body></html>");
  }
}

std::optional<PageReport> GameSite::WaitReport(std::size_t before, int timeoutMs) const {
  std::optional<PageReport> r;
  WaitUntil(
      [&] {
        auto all = server_.Requests("/report");
        if (all.size() <= before) return false;
        const std::string& t = all[before].target;
        r = PageReport{Field(t, "origin"), Field(t, "loaded"), Field(t, "painted"), Field(t, "script"), Field(t, "wasm")};
        return true;
      },
      std::chrono::milliseconds(timeoutMs));
  return r;
}
