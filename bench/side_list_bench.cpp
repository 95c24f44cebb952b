// How long the shipped side list takes to draw a list of 1,000 to 200,000
// entries: from the program's get_xml call until the list is drawn and a
// frame has been painted since; and the longest the header page (same web
// process) waits for its turn meanwhile, which is how late a click on one
// of its buttons would be answered. Then each keystroke in the search field
// over the 200,000 entries.
//
//   orvix_bench_side_list [runs]   (default 3 runs per size)
#include <gtk/gtk.h>
#include <gtkmm/fixed.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/GtkDisplay.h"
#include "bench/Headline.h"
#include "bench/Measure.h"
#include "platform/WebBrowser.h"
#include "platform/WebEngine.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string ListOf(int n) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games>";
  for (int i = 0; i < n; ++i)
    xml += "<item><txt>小游戏 " + std::to_string(i) + "</txt><url><![CDATA[http://games.example/play/" +
           std::to_string(i) + ".html?from=list]]></url></item>";
  return xml + "</games>\n";
}

// Runs the main loop until `r` holds an answer; the loop blocks on events,
// so no time goes into polling.
ScriptResult Wait(std::optional<ScriptResult>& r) {
  while (!r) g_main_context_iteration(nullptr, TRUE);
  return *r;
}

ScriptResult Call(TWebBrowser& b, const std::string& fn, const std::vector<std::string>& args) {
  std::optional<ScriptResult> r;
  b.CallFunction(fn, args, [&](const ScriptResult& x) { r = x; });
  return Wait(r);
}

ScriptResult Eval(TWebBrowser& b, const std::string& script) {
  std::optional<ScriptResult> r;
  b.EvaluateScript(script, [&](const ScriptResult& x) { r = x; });
  return Wait(r);
}

// In the header: a chain of zero-delay timers that notes the longest gap
// between two of them until stopped.
const char* const kWatch = R"JS(
window.orvixBenchGap = {max: 0, stop: false};
(function tick(last) {
  setTimeout(function () {
    var now = performance.now();
    orvixBenchGap.max = Math.max(orvixBenchGap.max, now - last);
    if (!orvixBenchGap.stop) tick(now);
  }, 0);
})(performance.now());
0;)JS";

// Typing into the search field over the 200,000 favourites just drawn:
// each keystroke from its input event until what it found is drawn and a
// frame has been painted since. The words narrow letter by letter (each
// search looks among the last one's matches), then widen again (a search
// of every entry), then start afresh in full width.
void Filter(TWebBrowser& side, int runs) {
  Eval(side,
       "window.orvixBenchType = function (text) {"
       "  var field = document.getElementById('gamefavorites-query');"
       "  field.value = text; field.dispatchEvent(new Event('input'));"
       "  return orvixBenchFrame().then(function () {"
       "    var found = document.getElementById('gamefavorites-found');"
       "    return found.hidden ? 'all' : String(Array.from(found.children)"
       "      .reduce(function (n, g) { return n + g.orvixFound.length; }, 0)); });"
       "}; 0;");
  const std::vector<std::string> typed{"小",          "小游",          "小游戏",        "小游戏 ",
                                       "小游戏 1",    "小游戏 19",     "小游戏 199",    "小游戏 1999",
                                       "小游戏 19999", "小游戏 1999",   "小游戏 199",    "小游戏 19",
                                       "小游戏 1",    "小游戏",        "",             "１",
                                       "１９",        "１９９",        "１９９９",      ""};
  std::printf("side list: a keystroke in the search field over 200,000 entries until drawn and painted, %d runs\n",
              runs);
  std::printf("  %-16s  %8s  %10s  %10s\n", "field holds", "found", "median ms", "max ms");
  std::vector<double> all;
  double slowest = 0;  // the slowest keystroke's median
  for (const std::string& text : typed) {
    std::vector<double> ms;
    std::string found;
    for (int i = 0; i < runs; ++i) {
      // From what the field held before, as typing comes to it.
      if (i > 0) Call(side, "orvixBenchType", {&text == &typed.front() ? "" : *(&text - 1)});
      auto t0 = Clock::now();
      found = Call(side, "orvixBenchType", {text}).str;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    Figures f = Summarise(ms);
    all.insert(all.end(), ms.begin(), ms.end());
    slowest = std::max(slowest, f.median);
    std::printf("  %-16s  %8s  %10.1f  %10.1f\n", ("\"" + text + "\"").c_str(), found.c_str(), f.median, f.max);
  }
  Figures f = Summarise(all);
  std::printf("  every keystroke: median %.1f ms, max %.1f ms; the slowest keystroke's median %.1f ms\n", f.median,
              f.max, slowest);
  Headline("side list: filter 200000 entries, a keystroke (median)", f.median, 0, "ms", "");
  Headline("side list: filter 200000 entries, the slowest keystroke (its median)", slowest, 0, "ms", "");
}

int Bench(int runs) {
  TempDir data;
  fs::copy(fs::path(ORVIX_SOURCE_DIR) / "Data", data.path(), fs::copy_options::recursive);
  const std::string d = data.str();
  TWebBrowser* top = nullptr;
  TWebBrowser* left = nullptr;
  InitWebEngine({d, d + "/ruffle", d + "/Flash/swf.htm", d + "/Flash"},
                [&](WebKitWebView* v) { return (top && v == top->View()) || (left && v == left->View()); });

  Gtk::Window window;
  Gtk::Fixed fixed;
  window.set_default_size(960, 680);
  window.add(fixed);
  TWebBrowser header(TWebBrowser::Kind::SidePage);
  TWebBrowser side(TWebBrowser::Kind::SidePage, &header);
  top = &header;
  left = &side;
  gtk_widget_set_size_request(header.Widget(), 960, 39);
  gtk_widget_set_size_request(side.Widget(), 174, 640);
  gtk_fixed_put(GTK_FIXED(fixed.gobj()), header.Widget(), 0, 0);
  gtk_fixed_put(GTK_FIXED(fixed.gobj()), side.Widget(), 0, 39);
  window.show_all();
  WriteFile(data.path() / "gamefavorites.xml", ListOf(0));
  header.Navigate("orvix://data/top.html");
  side.Navigate("orvix://data/left.html");
  while (!header.ReadyStateComplete() || !side.ReadyStateComplete()) g_main_context_iteration(nullptr, TRUE);
  Eval(side,
       "window.orvixBenchFrame = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));"
       "0;");

  std::printf("side list: get_xml until drawn and painted, %d runs per size\n", runs);
  std::printf("  %8s  %10s  %10s  %10s  %16s\n", "entries", "min ms", "median ms", "max ms", "header waits ms");
  for (int n : {1000, 10000, 50000, 200000}) {
    WriteFile(data.path() / "gamefavorites.xml", ListOf(n));
    std::vector<double> ms, gaps;
    bool complete = true;
    for (int i = 0; i < runs; ++i) {
      Eval(header, kWatch);
      auto t0 = Clock::now();
      ScriptResult shown = Call(side, "get_xml", {"gamefavorites.xml", "gamefavorites"});
      Call(side, "orvixBenchFrame", {});
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      gaps.push_back(std::atof(Eval(header, "orvixBenchGap.stop = true; String(orvixBenchGap.max);").str.c_str()));
      complete = complete && shown.json == std::to_string(n);
    }
    Figures f = Summarise(ms), g = Summarise(gaps);
    std::printf("  %8d  %10.1f  %10.1f  %10.1f  %16.1f%s\n", n, f.min, f.median, f.max, g.max,
                complete ? "" : "  (not every entry was drawn)");
    Headline("side list: draw " + std::to_string(n) + " entries", f.median, 0, "ms", "");
    Headline("side list: header's longest wait while " + std::to_string(n) + " entries draw", g.max, 0, "ms", "");
  }
  Filter(side, runs);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  if (runs < 1) runs = 3;
  GtkDisplay display;
  if (!display.ok()) return 1;
  return Bench(runs);
}
