// Download throughput of one 200 MB movie from 127.0.0.1: the program's own
// download (TGameLibrary::Download on a real main window whose active tab
// shows a game page) beside `curl -o` of the same file from the same server
// and beside the engine's download in a bare WebKitGTK program (what the
// engine itself costs; the program's download runs in the engine).
// The program's time runs from the call to Download() until the game is in
// the downloads list file; it takes in the progress dialog, the success box
// (answered from a 10 ms timer) and the move of the movie into the movies
// folder. Both write into the same temporary folder.
//
// Then a game of 200 files (its movie and 199 files it loaded, a few KB to a
// few hundred KB each): the program's download of all of them, several at a
// time, with their checksums, metadata and the move into place, beside one
// `curl` run that fetches the same 200 addresses one after another, and
// beside the engine's own download of them in a bare WebKitGTK program, as
// many at a time as the program fetches (what the engine itself costs).
//
//   orvix_bench_download [megabytes]     (default 200)
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/dialog.h>
#include <gtkmm/main.h>
#include <gtkmm/messagedialog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "app/F_MainForm.h"
#include "bench/GtkDisplay.h"
#include "bench/Headline.h"
#include "config/ProgramPaths.h"
#include "config/U_Config.h"
#include "library/GameLibrary.h"
#include "library/GameList.h"
#include "library/MovieTransfer.h"
#include "tabs/O_WebPageControlEx.h"
#include "platform/WebEngine.h"
#include "tests/integration/GtkPump.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TrayHost.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs the main loop as the program does (the test's pump sleeps between
// its turns) until `cond` holds, looking every millisecond; false when
// `timeout` passes first.
template <class F>
bool RunUntil(F&& cond, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
  bool held = false;
  sigc::connection look = Glib::signal_timeout().connect(
      [&] {
        held = cond();
        if (held || std::chrono::steady_clock::now() >= end) loop->quit();
        return true;
      },
      1);
  if (!(held = cond())) loop->run();
  look.disconnect();
  return held;
}

// Answers every message box with OK as soon as it shows (the progress
// dialog is left to run).
bool AnswerBoxes(int& answered) {
  for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
    auto* box = dynamic_cast<Gtk::MessageDialog*>(w);
    if (!box || !box->get_mapped()) continue;
    ++answered;
    box->response(Gtk::RESPONSE_OK);
  }
  return true;
}

int Bench(std::size_t megabytes) {
  TempDir folder;
  const fs::path data = folder / "Data";
  fs::create_directories(data / "Flash");
  HttpServer server;
  WriteFile(data / "Config.dat", "[System]\nSoftName=游戏盒子测试\nUpdatePath=\nHomePage=" +
                                     server.Url("/home.html") + "\nReportURL=about:blank\nCheckURL=\n");
  WriteFile(folder / "orvix", "");
  const std::string empty = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<games></games>\n";
  WriteFile(data / "gamefavorites.xml", empty);
  WriteFile(data / "gamelocal.xml", empty);
  server.Add("/home.html", "text/html", "<html><head><title>home</title></head><body>home</body></html>");

  const std::size_t size = megabytes * 1024 * 1024;
  {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 2654435761u >> 13);
    body.replace(0, 3, "FWS");
    server.Add("/big.swf", "application/x-shockwave-flash", std::move(body));
  }
  server.Add("/game.html", "text/html; charset=utf-8",
             "<html><head><title>Bench</title><script>var n = 'Bench'; var f = ':" +
                 std::to_string(server.port()) +
                 "/big.swf'; var movie = {PercentLoaded: function () { return 100; }};</script></head>"
                 "<body>game</body></html>");

  static TConfig config((folder / "orvix").string());
  Config = &config;
  const std::string d = data.string() + "/";
  InitWebEngine({ShippedDataPath(""), ShippedDataPath("ruffle/"), ShippedDataPath("Flash/swf.htm"), d + "Flash/", d});

  ScopedWindowManager wm;
  auto form = std::make_unique<TMainForm>();
  MainForm = form.get();
  std::tm fixed{};
  fixed.tm_year = 2024 - 1900;
  fixed.tm_mday = 1;
  form->library = std::make_unique<TGameLibrary>(*form, d, [fixed] { return fixed; });
  form->show();
  if (!PumpUntil([&] {
        return form->HeaderConnected() && form->wb_left->ReadyStateComplete() &&
               form->pager_games->Page(0)->Browser->ReadyStateComplete();
      })) {
    std::fprintf(stderr, "the main window did not finish loading (header %d, side %d, home %d)\n",
                 form->HeaderConnected(), form->wb_left->ReadyStateComplete(),
                 form->pager_games->Page(0)->Browser->ReadyStateComplete());
    return 1;
  }
  TWebPageEx* page = form->pager_games->AddPage(server.Url("/game.html"), true);
  if (!PumpUntil([&] { return page->HasMovie; })) {
    std::fprintf(stderr, "the game page's movie was not found\n");
    return 1;
  }

  // Installed only now: a timer that is always due would starve the lower
  // priorities of the pumping loop above.
  int answered = 0;
  sigc::connection timer = Glib::signal_timeout().connect([&] { return AnswerBoxes(answered); }, 10);
  auto t0 = std::chrono::steady_clock::now();
  form->library->Download();
  const std::string listFile = d + "gamelocal.xml";
  // The list is read only once the library has ended: reading it is no
  // part of the program's time.
  bool listed = RunUntil(
      [&] { return !form->library->Busy() && TGameList::Load(listFile).FindTitle("Bench").has_value(); }, 60s);
  const double orvixSeconds = Seconds(t0);
  timer.disconnect();
  if (!listed) {
    std::fprintf(stderr, "the download did not end in the list (%d boxes answered)\n", answered);
    return 1;
  }
  std::uintmax_t stored = 0;
  for (auto& e : fs::directory_iterator(data / "Flash"))
    if (e.path().extension() == ".swf") stored = e.file_size();
  if (stored != size) {
    std::fprintf(stderr, "the stored movie has %ju bytes, not %zu\n", stored, size);
    return 1;
  }

  const std::string curlFile = (folder / "curl.swf").string();
  t0 = std::chrono::steady_clock::now();
  RunResult curl = Run({"curl", "-s", "-o", curlFile, server.Url("/big.swf")}, {}, 120s);
  const double curlSeconds = Seconds(t0);
  if (curl.status != 0 || fs::file_size(curlFile) != size) {
    std::fprintf(stderr, "curl failed (status %d)\n", curl.status);
    return 1;
  }

  const std::string bareFile = (folder / "bare.swf").string();
  RunResult bare = Run({ORVIX_BARE_WEBVIEW, "--download", server.Url("/big.swf"), bareFile}, {}, 120s);
  if (bare.status != 0 || fs::file_size(bareFile) != size) {
    std::fprintf(stderr, "the bare engine's download failed (status %d): %s\n", bare.status, bare.err.c_str());
    return 1;
  }
  const double bareSeconds = std::stod(bare.out);

  // A game of many files.
  constexpr std::size_t kFiles = 200;
  std::vector<std::string> paths{"/many/game.swf"};
  std::size_t gameBytes = 0;
  for (std::size_t i = 0; i < kFiles; ++i) {
    if (i > 0) paths.push_back("/many/file" + std::to_string(i) + ".bin");
    // 2 KB to some 400 KB, spread over the files.
    const std::size_t bytes = 2048 + (i * 7919 % 397) * 1024;
    std::string body(bytes, '\0');
    for (std::size_t k = 0; k < bytes; ++k) body[k] = static_cast<char>((k + i) * 2654435761u >> 13);
    if (i == 0) body.replace(0, 3, "FWS");
    gameBytes += bytes;
    server.Add(paths.back(), "application/octet-stream", std::move(body));
  }
  server.Add("/many.html", "text/html; charset=utf-8",
             "<html><head><title>Many</title><script>var n = 'Many'; var f = ':" + std::to_string(server.port()) +
                 "/many/game.swf'; var movie = {PercentLoaded: function () { return 100; }};</script></head>"
                 "<body>game</body></html>");
  TWebPageEx* many = form->pager_games->AddPage(server.Url("/many.html"), true);
  if (!PumpUntil([&] { return many->HasMovie; })) {
    std::fprintf(stderr, "the game page of many files was not found\n");
    return 1;
  }
  for (std::size_t i = 1; i < paths.size(); ++i) many->MovieFiles.push_back(server.Url(paths[i]));
  timer = Glib::signal_timeout().connect([&] { return AnswerBoxes(answered); }, 10);
  t0 = std::chrono::steady_clock::now();
  form->library->Download();
  listed = RunUntil(
      [&] { return !form->library->Busy() && TGameList::Load(listFile).FindTitle("Many").has_value(); }, 120s);
  const double manySeconds = Seconds(t0);
  timer.disconnect();
  std::size_t keptFiles = 0;
  for (auto& e : fs::directory_iterator(data / "Flash"))
    if (e.is_directory() && e.path().extension() == ".files")
      keptFiles = static_cast<std::size_t>(std::distance(fs::directory_iterator(e.path()), fs::directory_iterator()));
  if (!listed || keptFiles != kFiles - 1) {
    std::fprintf(stderr, "the game of many files was not kept (%zu files)\n", keptFiles);
    return 1;
  }

  // One curl run, the addresses one after another (curl's default).
  const fs::path curlFolder = folder / "curl-many";
  fs::create_directories(curlFolder);
  std::vector<std::string> curlArgs{"curl", "-s"};
  for (std::size_t i = 0; i < paths.size(); ++i) {
    curlArgs.push_back("-o");
    curlArgs.push_back((curlFolder / std::to_string(i)).string());
    curlArgs.push_back(server.Url(paths[i]));
  }
  t0 = std::chrono::steady_clock::now();
  RunResult curlMany = Run(curlArgs, {}, 120s);
  const double curlManySeconds = Seconds(t0);
  std::size_t curlBytes = 0;
  for (auto& e : fs::directory_iterator(curlFolder)) curlBytes += e.file_size();
  if (curlMany.status != 0 || curlBytes != gameBytes) {
    std::fprintf(stderr, "curl of many files failed (status %d, %zu bytes)\n", curlMany.status, curlBytes);
    return 1;
  }

  // The engine alone, as many at a time as the program fetches.
  const fs::path bareFolder = folder / "bare-many";
  fs::create_directories(bareFolder);
  std::vector<std::string> bareArgs{ORVIX_BARE_WEBVIEW, "--download-many", std::to_string(TMovieTransfer::kAtOnce),
                                    bareFolder.string()};
  for (const std::string& p : paths) bareArgs.push_back(server.Url(p));
  RunResult bareMany = Run(bareArgs, {}, 120s);
  std::size_t bareBytes = 0;
  for (auto& e : fs::directory_iterator(bareFolder)) bareBytes += e.file_size();
  if (bareMany.status != 0 || bareBytes != gameBytes) {
    std::fprintf(stderr, "the bare engine's download of many files failed (status %d, %zu bytes): %s\n",
                 bareMany.status, bareBytes, bareMany.err.c_str());
    return 1;
  }
  const double bareManySeconds = std::stod(bareMany.out);

  MainForm = nullptr;
  form.reset();

  const double mb = static_cast<double>(size) / (1024.0 * 1024.0);
  const double orvixRate = mb / orvixSeconds, curlRate = mb / curlSeconds, bareRate = mb / bareSeconds;
  std::printf("Download of %zu MB from 127.0.0.1 (this machine)\n", megabytes);
  std::printf("                         %-11s %-10s %-12s %-12s %s\n", "orvix", "curl -o", "bare engine",
              "orvix/curl", "orvix/engine");
  std::printf("MB/s                     %-11.1f %-10.1f %-12.1f %-12.2f %.2f\n", orvixRate, curlRate, bareRate,
              orvixRate / curlRate, orvixRate / bareRate);
  std::printf("seconds                  %-11.3f %-10.3f %-12.3f\n", orvixSeconds, curlSeconds, bareSeconds);
  const std::string what = "download of " + std::to_string(megabytes) + " MB from 127.0.0.1";
  Headline(what, orvixRate, curlRate, "MB/s", "curl -o");
  Headline(what, orvixRate, bareRate, "MB/s", "the engine's download, bare WebKitGTK");

  std::printf("\nDownload of a game of %zu files (%.1f MB in all) from 127.0.0.1\n", kFiles,
              static_cast<double>(gameBytes) / (1024.0 * 1024.0));
  std::printf("                         %-11s %-10s %-12s %-12s %s\n", "orvix", "curl", "bare engine",
              "orvix/curl", "orvix/engine");
  std::printf("seconds                  %-11.3f %-10.3f %-12.3f %-12.2f %.2f\n", manySeconds, curlManySeconds,
              bareManySeconds, manySeconds / curlManySeconds, manySeconds / bareManySeconds);
  std::printf("ms per file              %-11.1f %-10.1f %-12.1f\n", manySeconds * 1000 / kFiles,
              curlManySeconds * 1000 / kFiles, bareManySeconds * 1000 / kFiles);
  Headline("download of a game of " + std::to_string(kFiles) + " files from 127.0.0.1", manySeconds,
           curlManySeconds, "s", "one curl run fetching the same files one after another");
  Headline("download of a game of " + std::to_string(kFiles) + " files from 127.0.0.1", manySeconds,
           bareManySeconds, "s",
           "the engine's download, bare WebKitGTK, " + std::to_string(TMovieTransfer::kAtOnce) + " at a time");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200;
  if (megabytes == 0) megabytes = 200;
  GtkDisplay display;
  if (!display.ok()) return 1;
  return Bench(megabytes);
}
