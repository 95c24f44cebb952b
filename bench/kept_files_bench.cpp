// What a kept game's file costs the window offline: the movie asks for its
// files one after another, and each request is answered by the orvix:
// scheme on the UI thread. Games of 200 and 2,000 files with long addresses
// (some 4 MB of metadata for the larger one): the UI thread's CPU time per
// request, which must not grow with the number of files.
//
//   orvix_bench_kept_files [runs]   (default 3 runs per game)
#include <sys/resource.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/GtkDisplay.h"
#include "bench/Headline.h"
#include "bench/Measure.h"
#include "library/KeptGame.h"
#include "platform/OrvixScheme.h"
#include "platform/PlayerViews.h"
#include "tests/integration/WebKitWait.h"
#include "tests/support/TempDir.h"

namespace {

double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Keeps a game of `files` files under `stamp` in `flash`.
void KeepGame(const std::filesystem::path& flash, const std::string& stamp, int files) {
  KeptGame g;
  g.movie = "http://games.example/many/game.swf";
  std::filesystem::create_directories(flash / (stamp + ".files"));
  for (int i = 0; i < files; ++i) {
    const std::string url = "http://games.example/many/" + std::string(2000, 'p') + "/" + std::to_string(i) + ".png";
    g.files.push_back({url, KeptFileName(i, url), 1, std::string(64, '0'), "image/png"});
    WriteFile(flash / (stamp + ".files") / g.files.back().name, "x");
  }
  WriteFile(flash / (stamp + ".json"), WriteKeptGame(g));
  WriteFile(flash / (stamp + ".swf"), "FWS");
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  GtkDisplay display;
  if (!display.ok()) return 1;
  TempDir root;
  const auto flash = root.path() / "Flash";
  WriteFile(root.path() / "swf.htm", "<!doctype html><title>player</title>");
  WebKitWebContext* context = webkit_web_context_new();
  RegisterOrvixScheme(context, {root.str(), root.str(), (root.path() / "swf.htm").string(), flash.string()},
                      [](WebKitWebView*) { return false; });

  std::printf("%-34s %12s %12s %12s\n", "kept game", "UI ms/file", "wall ms/file", "metadata MB");
  double small = 0;
  for (int files : {200, 2000}) {
    const std::string stamp = files == 200 ? "20240101000200" : "20240101002000";
    KeepGame(flash, stamp, files);
    GtkWidget* window = gtk_offscreen_window_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    BindKeptGame(view, stamp + ".swf");
    if (!LoadAndWait(view, "orvix://player/swf.htm?" + stamp + ".swf").ok()) return 1;
    // One after another, as the movie asks for them.
    const std::string script = "const names = " + std::to_string(files) +
                               "; let ok = 0; for (let i = 0; i < names; ++i) {"
                               " const r = await fetch('orvix://flash/" + stamp +
                               ".files/' + String(i).padStart(4, '0') + '-' + i + '.png');"
                               " await r.arrayBuffer(); if (r.ok) ++ok; } return String(ok);";
    std::vector<double> cpu;
    bool complete = true;
    const Figures wall = Measure(runs, [] {}, [&] {
      const double before = ThreadCpuMs();
      complete = complete && RunJs(view, script, std::chrono::minutes(10)).value == std::to_string(files);
      cpu.push_back(ThreadCpuMs() - before);
    });
    if (!complete) {
      std::fprintf(stderr, "not every file of the %d came\n", files);
      return 1;
    }
    const double perFile = Summarise(cpu).median / files;
    const double mb = std::filesystem::file_size(flash / (stamp + ".json")) / 1e6;
    std::printf("%-34s %12.3f %12.3f %12.1f\n", (std::to_string(files) + " files").c_str(), perFile,
                wall.median / files, mb);
    if (files == 200) small = perFile;
    else Headline("Offline file request of a 2,000-file kept game, UI thread", perFile, small, "ms", "200 files");
    gtk_widget_destroy(window);
  }
  g_object_unref(context);
  return 0;
}
