#include "library/GameDownload.h"

#include <glibmm/main.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "library/KeptGame.h"
#include "library/KeptStore.h"
#include "library/LibraryRules.h"
#include "library/MovieTransfer.h"
#include "platform/GuardedCallback.h"
#include "platform/ProgramTimers.h"
#include "tabs/O_WebPageControlEx.h"

namespace {

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot
// be read or `cancellable` is cancelled meanwhile.
std::string FileSha256(const std::string& path, GCancellable* cancellable) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) return "";
  std::unique_ptr<GChecksum, void (*)(GChecksum*)> sum(g_checksum_new(G_CHECKSUM_SHA256), g_checksum_free);
  std::vector<unsigned char> buffer(1 << 16);
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    if (g_cancellable_is_cancelled(cancellable)) return "";
    g_checksum_update(sum.get(), buffer.data(), static_cast<gssize>(n));
  }
  if (std::ferror(file.get())) return "";
  return g_checksum_get_string(sum.get());
}

// Runs in a worker thread of GLib's: the task's data is the file's path.
void HashInThread(GTask* task, gpointer, gpointer path, GCancellable* cancellable) {
  const std::string sum = FileSha256(*static_cast<std::string*>(path), cancellable);
  g_task_return_pointer(task, g_strdup(sum.c_str()), g_free);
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
  std::function<void()> ready;  // while someone waits
};

TSavesReading::TSavesReading(TWebPageEx& page) : wait_(std::make_shared<Wait>()) {
  page.ReadSaves([wait = wait_](std::map<std::string, std::string> saves) {
    wait->saves = std::move(saves);
    if (wait->ready) wait->ready();
  });
}

TSavesReading::~TSavesReading() {
  wait_->ready = nullptr;
  patience_.disconnect();
  soon_.disconnect();
}

void TSavesReading::Await(std::function<void(std::map<std::string, std::string>)> done) {
  done_ = std::move(done);
  // From the main loop, not from within the page's answer.
  auto soon = [this] {
    if (!soon_.connected())
      soon_ = Glib::signal_idle().connect([this] {
        Give();
        return false;
      });
  };
  if (wait_->saves) return soon();
  wait_->ready = soon;
  patience_ = Glib::signal_timeout().connect(
      [this] {
        Give();
        return false;
      },
      // A page that has said nothing of its saves by then is taken to have none.
      TimerMs(ProgramTimer::SavesPatience));
}

void TSavesReading::Give() {
  if (!done_) return;
  wait_->ready = nullptr;
  patience_.disconnect();
  soon_.disconnect();
  auto done = std::move(done_);
  done_ = nullptr;
  done(wait_->saves ? *wait_->saves : std::map<std::string, std::string>{});
}

// What a checksum's answer needs: it may come after the download has gone.
struct TGameFetch::Hashing {
  std::weak_ptr<bool> alive;
  TGameFetch* fetch;
  std::size_t item;
};

TGameFetch::TGameFetch(GameSnapshot game, TWebPageEx& page, std::string flashFolder, std::string stamp,
                       bool recordMovie)
    : game_(std::move(game)),
      flash_(std::move(flashFolder)),
      stamp_(std::move(stamp)),
      recordMovie_(recordMovie),
      cancellable_(GObjectPtr<GCancellable>::Adopt(g_cancellable_new())),
      saves_(page) {}

TGameFetch::~TGameFetch() {
  *alive_ = false;
  report_.disconnect();
  cancelled_.disconnect();
  // Checksums still on their way stop early.
  g_cancellable_cancel(cancellable_.get());
  dialog_.reset();
  transfer_.reset();
}

void TGameFetch::Start(Gtk::Window* owner) {
  const KeptPlan plan = PlanKeptFiles(game_.movieUrl, game_.files);
  if (plan.tooMany || game_.tooManyFiles) return Finish({{DownloadFailure::TooManyFiles}, ""});
  transfer_ = std::make_unique<TMovieTransfer>(flash_, cancellable_.get());
  items_ = {{game_.movieUrl, game_.referer, transfer_->Folder() + "movie"}};
  kept_ = KeptGame{game_.page, game_.movieUrl, game_.base, game_.flashVars, {}, {}};
  // The files in the order the movie asked for them, whatever order they
  // come in.
  files_ = plan.urls.empty() ? "" : transfer_->Folder() + "files";
  for (std::size_t i = 0; i < plan.urls.size(); ++i) {
    kept_.files.push_back({plan.urls[i], KeptFileName(i, plan.urls[i]), 0, "", ""});
    items_.push_back({plan.urls[i], DownloadReferer(game_.page, plan.urls[i]), files_ + "/" + kept_.files.back().name});
  }
  if (!files_.empty() && transfer_->Ready() && mkdir(files_.c_str(), 0700) != 0)
    return Finish({{WriteFailure(errno)}, ""});

  transfer_->signal_stored.connect(sigc::mem_fun(*this, &TGameFetch::Hash));
  transfer_->signal_finished.connect(sigc::mem_fun(*this, &TGameFetch::Transferred));
  if (std::optional<DownloadOutcome> refused = transfer_->Start(game_.view.lock().get(), items_, kKeptMaxBytes))
    return Finish({*refused, ""});
  dialog_ = std::make_unique<TTransferDialog>(cancellable_.get(), game_.title, items_.size(), owner);
  transfer_->signal_progress.connect(sigc::mem_fun(*dialog_, &TTransferDialog::Show));
  // Once the files have come, Cancel still stops the rest.
  cancelled_ = ConnectGuarded<void()>(cancellable_.get(), "cancelled", [this] {
    if (transferred_) Finish({{DownloadFailure::Cancelled}, ""});
  });
}

void TGameFetch::Cancel() { g_cancellable_cancel(cancellable_.get()); }

void TGameFetch::Transferred(const DownloadOutcome& outcome) {
  if (outcome.failure != DownloadFailure::None) return Finish({outcome, ""});
  transferred_ = true;
  // Read while the files came, under the dialog.
  saves_.Await([this](std::map<std::string, std::string> saves) {
    kept_.saves = std::move(saves);
    savesIn_ = true;
    Complete();
  });
}

void TGameFetch::Hash(std::size_t item) {
  // The movie is kept by its name; the further files by their checksums too,
  // taken beside the transfers still on their way.
  if (item == 0) return;
  ++hashing_;
  auto* hashing = new Hashing{alive_, this, item};
  GTask* task = g_task_new(
      nullptr, cancellable_.get(),
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Hashing> h(static_cast<Hashing*>(data));
        gchar* sum = static_cast<gchar*>(g_task_propagate_pointer(G_TASK(result), nullptr));
        std::string sha256 = sum ? sum : "";
        g_free(sum);
        if (h->alive.lock()) Guarded([&] { h->fetch->Hashed(h->item, std::move(sha256)); });
      },
      hashing);
  g_task_set_task_data(task, new std::string(items_[item].destination),
                       [](gpointer path) { delete static_cast<std::string*>(path); });
  g_task_run_in_thread(task, HashInThread);
  g_object_unref(task);
}

void TGameFetch::Hashed(std::size_t item, std::string sha256) {
  --hashing_;
  if (sha256.empty())
    hashFailed_ = true;
  else
    kept_.files[item - 1].sha256 = std::move(sha256);
  Complete();
}

void TGameFetch::Complete() {
  if (finished_ || !transferred_ || !savesIn_ || hashing_ > 0) return;
  if (hashFailed_) return Finish({{DownloadFailure::FolderUnwritable}, ""});
  for (std::size_t i = 0; i < kept_.files.size(); ++i) {
    KeptFile& f = kept_.files[i];
    f.size = transfer_->Files()[i + 1].size;
    f.type = CleanContentType(transfer_->Files()[i + 1].type);
  }
  try {
    FetchedGame fetched{transfer_->File(), files_,
                        HasMoreThanTheMovie(kept_) || recordMovie_ ? WriteKeptGame(kept_) : ""};
    Finish({{}, StoreFetchedGame(fetched, flash_, stamp_, DownloadExtension(game_.movieUrl))});
  } catch (const std::system_error& e) {
    Finish({{WriteFailure(e.code().value())}, ""});
  }
}

void TGameFetch::Finish(StoredGame result) {
  if (finished_) return;
  finished_ = true;
  result_ = std::move(result);
  cancelled_.disconnect();
  // Told from the main loop, once the transfer's leftovers have gone; the
  // dialog holds the window until then, and what is told next follows it
  // at once.
  report_ = Glib::signal_idle().connect([this] {
    transfer_.reset();
    dialog_.reset();
    signal_finished.emit(result_);
    return false;
  });
}
