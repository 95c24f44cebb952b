#include "library/GameDownload.h"

#include <glibmm/main.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "library/KeptGame.h"
#include "library/KeptStore.h"
#include "library/LibraryRules.h"
#include "library/MovieTransfer.h"
#include "tabs/O_WebPageControlEx.h"

namespace {

// A page that has said nothing of its saves by then is taken to have none.
constexpr unsigned kSavesPatienceMs = 5000;

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot
// be read.
std::string FileSha256(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) return "";
  std::unique_ptr<GChecksum, void (*)(GChecksum*)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  std::vector<unsigned char> buffer(1 << 16);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
    g_checksum_update(sum.get(), buffer.data(), static_cast<gssize>(n));
  if (std::ferror(file.get())) return "";
  return g_checksum_get_string(sum.get());
}

}  // namespace

GameSnapshot SnapshotOf(TWebPageEx& page) {
  GameSnapshot g;
  g.title = page.GameTitle;
  g.page = page.Browser->LocationURL();
  g.movieUrl = page.MovieURL;
  g.referer = DownloadReferer(g.page, g.movieUrl);
  g.flashVars = page.FlashVars;
  g.base = page.MovieBase;
  g.files = page.MovieFiles;
  g.tooManyFiles = page.TooManyMovieFiles;
  g.view = GWeakPtr<WebKitWebView>(page.Browser->View());
  return g;
}

// Shared with the answer, which may come after nobody waits for it.
struct TSavesReading::Wait {
  std::optional<std::map<std::string, std::string>> saves;
  Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
};

TSavesReading::TSavesReading(TWebPageEx& page) : wait_(std::make_shared<Wait>()) {
  page.ReadSaves([wait = wait_](std::map<std::string, std::string> saves) {
    wait->saves = std::move(saves);
    wait->loop->quit();
  });
}

std::map<std::string, std::string> TSavesReading::Take() {
  if (!wait_->saves) {
    sigc::connection patience = Glib::signal_timeout().connect(
        [wait = wait_] {
          wait->loop->quit();
          return false;
        },
        kSavesPatienceMs);
    wait_->loop->run();
    patience.disconnect();
  }
  return wait_->saves ? *wait_->saves : std::map<std::string, std::string>{};
}

StoredGame FetchGame(const GameSnapshot& game, TSavesReading& saves, const std::string& flashFolder,
                     std::string_view stamp, Gtk::Window* owner, bool recordMovie) {
  const KeptPlan plan = PlanKeptFiles(game.movieUrl, game.files);
  if (plan.tooMany || game.tooManyFiles) return {{DownloadFailure::TooManyFiles}, ""};
  TMovieTransfer transfer(flashFolder);
  std::vector<TransferItem> items{{game.movieUrl, game.referer, transfer.Folder() + "movie"}};
  KeptGame kept{game.page, game.movieUrl, game.base, game.flashVars, {}, {}};
  const std::string files = plan.urls.empty() ? "" : transfer.Folder() + "files";
  for (std::size_t i = 0; i < plan.urls.size(); ++i) {
    kept.files.push_back({plan.urls[i], KeptFileName(i, plan.urls[i]), 0, "", ""});
    items.push_back({plan.urls[i], DownloadReferer(game.page, plan.urls[i]), files + "/" + kept.files.back().name});
  }
  if (!files.empty() && transfer.Ready() && mkdir(files.c_str(), 0700) != 0)
    return {{WriteFailure(errno)}, ""};

  DownloadOutcome outcome = transfer.Run(game.view.lock().get(), items, game.title, owner, kKeptMaxBytes);
  if (outcome.failure != DownloadFailure::None) return {outcome, ""};
  // Read while the files came, under the dialog.
  kept.saves = saves.Take();
  for (std::size_t i = 0; i < kept.files.size(); ++i) {
    KeptFile& f = kept.files[i];
    f.size = transfer.Files()[i + 1].size;
    f.type = CleanContentType(transfer.Files()[i + 1].type);
    f.sha256 = FileSha256(items[i + 1].destination);
    if (f.sha256.empty()) return {{DownloadFailure::FolderUnwritable}, ""};
  }
  try {
    FetchedGame fetched{transfer.File(), files, HasMoreThanTheMovie(kept) || recordMovie ? WriteKeptGame(kept) : ""};
    return {{}, StoreFetchedGame(fetched, flashFolder, stamp, DownloadExtension(game.movieUrl))};
  } catch (const std::system_error& e) {
    return {{WriteFailure(e.code().value())}, ""};
  }
}
