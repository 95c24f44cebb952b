#include "library/MovieTransfer.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/ApplicationTitle.h"
#include "config/Translation.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/ProgramTimers.h"
#include "platform/WebEngine.h"

namespace {


// Only web addresses are fetched, at the start and after every redirect: a
// movie never comes from a local file or another scheme.
bool IsWebAddress(const char* uri) {
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

// Whether the engine fetches `url` as a web address: an address it cannot
// parse is none (it has no headers to carry a Referer), whatever its scheme
// looks like.
bool EngineTakesWebAddress(const std::string& url) {
  if (!IsWebAddress(url.c_str())) return false;
  auto request = GObjectPtr<WebKitURIRequest>::Adopt(webkit_uri_request_new(url.c_str()));
  return webkit_uri_request_get_http_headers(request.get()) != nullptr;
}

// Where a slot's fetch of one file stands.
struct TransferState {
  bool converted = false;  // the answer became a download
  bool destined = false;   // the engine was told where to write
  bool stopped = false;    // asked to stop: its end is no failure of its own
  bool cancelAsked = false;  // its download was cancelled
  bool ended = false;      // nothing more comes of it
  bool downloadEnded = false;  // the download reported its end
  bool failed = false;     // it failed by itself
  guint64 total = 0;       // announced size, 0 when unknown
  bool encoded = false;    // the announced size is of a compressed body
  guint64 received = 0;
};

// The engine reports an answer cut off before its announced length as
// finished; only a chunked answer cut off is reported as failed.
bool ReceivedWhole(const TransferState& s, guint64 received) {
  return s.total == 0 || s.encoded || received >= s.total;
}

bool IsContentEncoded(WebKitURIResponse* r) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(r);
  const char* coding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
  return coding && g_ascii_strcasecmp(coding, "identity") != 0;
}

// What a failed write into `folder` means: the engine does not say, the
// folder does. Room for the movie (or some room, when its size is unknown)
// and a folder that takes files leave a full disk unlikely.
DownloadFailure WriteFailureIn(const std::string& folder, guint64 total) {
  struct statvfs fs;
  if (statvfs(folder.c_str(), &fs) != 0 || (fs.f_flag & ST_RDONLY) || access(folder.c_str(), W_OK) != 0)
    return DownloadFailure::FolderUnwritable;
  const guint64 room = static_cast<guint64>(fs.f_bavail) * fs.f_frsize;
  return room < std::max<guint64>(total, 1 << 20) ? DownloadFailure::DiskFull
                                                  : DownloadFailure::FolderUnwritable;
}

// The Content-Type the server sent, as it sent it.
std::string ContentTypeOf(WebKitURIResponse* r) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(r);
  const char* type = headers ? soup_message_headers_get_one(headers, "Content-Type") : nullptr;
  return type ? type : "";
}

}  // namespace

// A fetcher of its own for one file at a time, with the engine's signals of
// the file it is at.
struct TMovieTransfer::Slot {
  static constexpr std::size_t kIdle = static_cast<std::size_t>(-1);
  explicit Slot(WebKitWebView* page) : fetcher(page) {}
  ~Slot() { patience.disconnect(); }
  bool Busy() const { return item != kIdle; }

  TFetchView fetcher;
  std::size_t item = kIdle;
  TransferState s;
  TransferredFile got;
  GObjectPtr<WebKitDownload> download;
  std::vector<SignalConnection> viewSignals;      // for as long as the slot lives
  std::vector<SignalConnection> downloadSignals;  // for its file's download
  sigc::connection patience;
};

TMovieTransfer::TMovieTransfer(const std::string& folder, GCancellable* cancellable)
    : cancellable_(cancellable ? GObjectPtr<GCancellable>::Ref(cancellable)
                               : GObjectPtr<GCancellable>::Adopt(g_cancellable_new())) {
  std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Hidden, so that neither the player nor a list ever names it.
  std::string pattern = dir + std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (mkdtemp(pattern.data()))
    temp_ = pattern + "/";
  else
    tempError_ = errno;
}

TMovieTransfer::~TMovieTransfer() {
  finished_ = true;  // nothing is reported any more
  step_.disconnect();
  cancelledSignal_.disconnect();
  downloads_.disconnect();
  for (auto& slot : slots_)
    if (slot->download && !slot->s.downloadEnded) webkit_download_cancel(slot->download.get());
  slots_.clear();
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
}

std::optional<DownloadOutcome> TMovieTransfer::Start(WebKitWebView* page, std::vector<TransferItem> items,
                                                     std::uint64_t byteLimit) {
  for (const TransferItem& item : items)
    if (!EngineTakesWebAddress(item.url)) return DownloadOutcome{DownloadFailure::NotWebAddress};
  if (items.empty()) return DownloadOutcome{DownloadFailure::NotWebAddress};
  if (!Ready()) return DownloadOutcome{WriteFailure(tempError_)};
  // The tab has gone, or the user has stopped it already.
  if (!page || g_cancellable_is_cancelled(cancellable_.get())) return DownloadOutcome{DownloadFailure::Cancelled};

  items_ = std::move(items);
  limit_ = byteLimit;
  files_.assign(items_.size(), {});
  // The fetchers are made while the page is there; they stay when the tab
  // goes meanwhile.
  for (std::size_t i = 0; i < std::min(kAtOnce, items_.size()); ++i) {
    slots_.push_back(std::make_unique<Slot>(page));
    Slot& slot = *slots_.back();
    WebKitWebView* fetcher = slot.fetcher.get();
    slot.viewSignals.push_back(ConnectGuarded<gboolean(WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
        fetcher, "decide-policy",
        [this, &slot](WebKitPolicyDecision* d, WebKitPolicyDecisionType type) -> gboolean {
          if (!slot.Busy()) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
          if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            // The address asked for, and every redirect.
            WebKitNavigationAction* a =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
            if (IsWebAddress(webkit_uri_request_get_uri(webkit_navigation_action_get_request(a)))) {
              webkit_policy_decision_use(d);
            } else {
              webkit_policy_decision_ignore(d);
              Fail(slot, {DownloadFailure::LeftTheWeb});
            }
            return TRUE;
          }
          if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            webkit_policy_decision_ignore(d);
            return TRUE;
          }
          // WebKit would store an error page as well.
          WebKitURIResponse* r =
              webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(d));
          guint status = webkit_uri_response_get_status_code(r);
          if (!IsWebAddress(webkit_uri_response_get_uri(r))) {
            webkit_policy_decision_ignore(d);
            Fail(slot, {DownloadFailure::LeftTheWeb});
          } else if (status < 200 || status > 299) {
            webkit_policy_decision_ignore(d);
            Fail(slot, {DownloadFailure::ErrorStatus, status});
          } else if (slot.s.ended) {
            webkit_policy_decision_ignore(d);
          } else if (static_cast<guint64>(std::max<gint64>(webkit_uri_response_get_content_length(r), 0)) >
                     Room(&slot)) {
            // Announced beyond what the game may still take: never begun.
            webkit_policy_decision_ignore(d);
            Fail(slot, {DownloadFailure::TooLarge});
          } else {
            slot.s.converted = true;
            webkit_policy_decision_download(d);
          }
          return TRUE;
        }));
    // Silent, as every view of the program: a site asking for a password
    // gets none, and its refusal is told.
    slot.viewSignals.push_back(ConnectGuarded<gboolean(WebKitAuthenticationRequest*)>(
        fetcher, "authenticate", [this, &slot](WebKitAuthenticationRequest* request) -> gboolean {
          if (slot.Busy())
            Fail(slot, {DownloadFailure::ErrorStatus,
                        webkit_authentication_request_is_for_proxy(request) ? 407u : 401u});
          webkit_authentication_request_cancel(request);
          return TRUE;
        }));
    slot.viewSignals.push_back(ConnectGuarded<gboolean(WebKitLoadEvent, gchar*, GError*)>(
        fetcher, "load-failed", [this, &slot](WebKitLoadEvent, gchar* uri, GError* error) -> gboolean {
          // A load that became the download ends as interrupted; the
          // download goes on. The load of the file before, in the same view,
          // may tell so only now.
          if (!slot.Busy() || slot.s.converted ||
              g_error_matches(error, WEBKIT_POLICY_ERROR,
                              WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return TRUE;
          if (slot.s.stopped)
            End(slot);
          else if (!IsWebAddress(uri))
            Fail(slot, {DownloadFailure::LeftTheWeb});  // a redirect the engine refused
          else
            Fail(slot, {DownloadFailure::NoConnection});
          return TRUE;  // no error page
        }));
  }
  downloads_ = ConnectGuarded<void(WebKitDownload*)>(WebEngineContext(), "download-started", [this](WebKitDownload* d) {
    WebKitWebView* view = webkit_download_get_web_view(d);
    for (auto& slot : slots_) {
      if (slot->fetcher.get() != view) continue;
      if (slot->Busy() && !slot->download) {
        Follow(*slot, d);
        if (slot->s.ended) Soon();  // cancelled there, outside the engine's signal
      } else {
        webkit_download_cancel(d);  // no file of this transfer asked for it
      }
      return;
    }
  });
  cancelledSignal_ = ConnectGuarded<void()>(cancellable_.get(), "cancelled", [this] { Cancelled(); });
  Step();
  return std::nullopt;
}

void TMovieTransfer::Begin(Slot& slot, std::size_t item) {
  slot.item = item;
  slot.s = {};
  slot.got = {};
  slot.patience = Glib::signal_timeout().connect(
      [this, &slot] {
        if (!slot.s.destined && !slot.s.ended) Fail(slot, {DownloadFailure::NoAnswer});
        return false;
      },
      TimerMs(ProgramTimer::TransferAnswer));
  const TransferItem& it = items_[item];
  // The file is asked for as a load of a view of its own that the answer
  // turns into a download: only a load carries the headers given here.
  auto request = GObjectPtr<WebKitURIRequest>::Adopt(webkit_uri_request_new(it.url.c_str()));
  SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get());
  if (headers && IsWebAddress(it.referer.c_str()))
    soup_message_headers_replace(headers, "Referer", it.referer.c_str());
  webkit_web_view_load_request(slot.fetcher.get(), request.get());
}

void TMovieTransfer::Follow(Slot& slot, WebKitDownload* d) {
  slot.download = GObjectPtr<WebKitDownload>::Ref(d);
  slot.downloadSignals.push_back(
      ConnectGuarded<gboolean(gchar*)>(d, "decide-destination", [this, &slot, d](gchar*) -> gboolean {
        WebKitURIResponse* r = webkit_download_get_response(d);
        guint status = r ? webkit_uri_response_get_status_code(r) : 0;
        if (slot.s.ended) return TRUE;  // cancelled once this signal is over
        if (!r || status < 200 || status > 299 || !IsWebAddress(webkit_uri_response_get_uri(r))) {
          Fail(slot, {r && status ? DownloadFailure::ErrorStatus : DownloadFailure::NoConnection, status});
          return TRUE;
        }
        slot.s.total = webkit_uri_response_get_content_length(r);
        slot.s.encoded = IsContentEncoded(r);
        slot.got.type = ContentTypeOf(r);
        webkit_download_set_allow_overwrite(d, FALSE);
        webkit_download_set_destination(d, items_[slot.item].destination.c_str());
        slot.s.destined = true;
        slot.patience.disconnect();
        // Beyond what the game may still take: cancelled once this signal is
        // over (the engine does not take a cancel from within it well).
        if (slot.s.total > Room(&slot)) Fail(slot, {DownloadFailure::TooLarge});
        // Connected: the size is known before the first data arrives.
        slot.s.received = webkit_download_get_received_data_length(d);
        Progress();
        return TRUE;
      }));
  slot.downloadSignals.push_back(ConnectGuarded<void(guint64)>(d, "received-data", [this, &slot, d](guint64) {
    slot.s.received = webkit_download_get_received_data_length(d);
    if (slot.s.ended) return;
    // Cancelled once this signal is over, outside the engine's own signal.
    if (slot.s.received > Room(&slot)) {
      Fail(slot, {DownloadFailure::TooLarge});
      return;
    }
    Progress();
  }));
  slot.downloadSignals.push_back(ConnectGuarded<void(GError*)>(d, "failed", [this, &slot](GError* error) {
    slot.s.downloadEnded = true;
    if (slot.s.stopped || slot.s.ended)
      End(slot);
    else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
      Fail(slot, {WriteFailureIn(temp_, slot.s.total)});
    else
      Fail(slot, {DownloadFailure::CutOff});
  }));
  slot.downloadSignals.push_back(ConnectGuarded<void()>(d, "finished", [this, &slot] {
    slot.s.downloadEnded = true;
    End(slot);
  }));
}

std::uint64_t TMovieTransfer::Room(const Slot* slot) const {
  // What is stored, and for each file on its way the larger of what it
  // announced and what has come.
  std::uint64_t used = stored_;
  for (const auto& other : slots_)
    if (other.get() != slot && other->Busy()) used += std::max<std::uint64_t>(other->s.total, other->s.received);
  return limit_ - std::min(used, limit_);
}

void TMovieTransfer::Fail(Slot& slot, DownloadOutcome why) {
  if (!slot.s.stopped && !slot.s.ended) {
    slot.s.failed = true;
    if (outcome_.failure == DownloadFailure::None) outcome_ = why;
    stopping_ = true;
  }
  End(slot);
}

void TMovieTransfer::End(Slot& slot) {
  slot.s.ended = true;
  Soon();
}

void TMovieTransfer::Stop(Slot& slot) {
  slot.s.stopped = true;
  if (slot.download && !slot.s.downloadEnded) {
    if (std::exchange(slot.s.cancelAsked, true)) return;
    // Ended once the engine says the download has stopped; one that never
    // says so is given up on after a while.
    webkit_download_cancel(slot.download.get());
    slot.patience.disconnect();
    slot.patience = Glib::signal_timeout().connect(
        [this, &slot] {
          slot.s.downloadEnded = true;
          End(slot);
          return false;
        },
        TimerMs(ProgramTimer::TransferAnswer));
  } else if (!slot.s.ended) {
    // Nothing is written yet; a download still on its way is cancelled when
    // it starts.
    webkit_web_view_stop_loading(slot.fetcher.get());
    End(slot);
  }
}

void TMovieTransfer::Cancelled() {
  if (finished_) return;
  if (outcome_.failure == DownloadFailure::None) outcome_ = {DownloadFailure::Cancelled};
  stopping_ = true;
  for (auto& slot : slots_)
    if (slot->Busy()) Stop(*slot);
  Soon();
}

void TMovieTransfer::Soon() {
  // From the main loop, outside the engine's signals, at the priority of
  // the engine's own messages.
  if (!finished_ && !step_.connected())
    step_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &TMovieTransfer::Step), Glib::PRIORITY_DEFAULT);
}

bool TMovieTransfer::Step() {
  step_.disconnect();
  if (finished_) return false;
  for (auto& slot : slots_) {
    Slot& sl = *slot;
    if (!sl.Busy() || !sl.s.ended) continue;
    // A download that is still on was refused after it began: it ends
    // before its slot does.
    if (sl.download && !sl.s.downloadEnded) {
      Stop(sl);
      continue;
    }
    if (!sl.download && stopping_) webkit_web_view_stop_loading(sl.fetcher.get());
    if (!stopping_ && !sl.s.failed) {
      struct stat st;
      const std::string& destination = items_[sl.item].destination;
      if (!sl.download || !sl.s.destined || stat(destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
          !ReceivedWhole(sl.s, webkit_download_get_received_data_length(sl.download.get()))) {
        outcome_ = {DownloadFailure::CutOff};
        stopping_ = true;
      } else {
        sl.got.size = static_cast<std::uint64_t>(st.st_size);
        stored_ += sl.got.size;
        ++done_;
        files_[sl.item] = std::move(sl.got);
        signal_stored.emit(sl.item);
      }
    }
    sl.item = Slot::kIdle;
    sl.patience.disconnect();
    sl.downloadSignals.clear();
    sl.download.reset();
    sl.s = {};
    sl.got = {};
  }
  if (stopping_) {
    for (auto& slot : slots_)
      if (slot->Busy()) Stop(*slot);
  } else {
    for (auto& slot : slots_)
      if (!slot->Busy() && next_ < items_.size()) Begin(*slot, next_++);
  }
  if (std::any_of(slots_.begin(), slots_.end(), [](const auto& s) { return s->Busy(); })) {
    Progress();
    return false;
  }
  if (!stopping_ && done_ < items_.size()) return false;
  finished_ = true;
  downloads_.disconnect();
  cancelledSignal_.disconnect();
  if (!stopping_) {
    file_ = items_.front().destination;
    Progress();
  } else {
    files_.clear();
  }
  // The last thing done here: the owner may end the transfer when told.
  signal_finished.emit(outcome_);
  return false;
}

void TMovieTransfer::Progress() {
  TransferProgress p;
  p.done = done_;
  p.files = items_.size();
  p.received = stored_;
  p.answered = done_ > 0;
  bool known = next_ == items_.size();
  std::uint64_t total = stored_;
  for (const auto& slot : slots_) {
    if (!slot->Busy()) continue;
    p.received += slot->s.received;
    p.answered = p.answered || slot->s.destined;
    known = known && slot->s.destined && slot->s.total > 0;
    total += slot->s.total;
  }
  p.total = known ? total : 0;
  signal_progress.emit(p);
}

TTransferDialog::TTransferDialog(GCancellable* cancellable, const std::string& title, std::size_t files,
                                 Gtk::Window* owner)
    : cancellable_(GObjectPtr<GCancellable>::Ref(cancellable)),
      dialog(ApplicationTitle(), true),
      name(Tr("正在下载：") + title),
      bytes(Tr("正在连接…")),
      files_(files) {
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  dialog.set_resizable(false);
  name.set_xalign(0);
  name.set_ellipsize(Pango::ELLIPSIZE_END);
  name.set_max_width_chars(40);
  count.set_xalign(0);
  count.set_text(TransferCountText(1, files));
  bytes.set_xalign(0);
  Gtk::Box* area = dialog.get_content_area();
  area->set_spacing(8);
  area->set_border_width(12);
  area->pack_start(name, Gtk::PACK_SHRINK);
  if (files > 1) area->pack_start(count, Gtk::PACK_SHRINK);
  area->pack_start(bar, Gtk::PACK_SHRINK);
  area->pack_start(bytes, Gtk::PACK_SHRINK);
  cancel = dialog.add_button(Tr("取消"), Gtk::RESPONSE_CANCEL);
  dialog.set_size_request(360, -1);
  // Cancel, Escape and the close button all stop the transfer; the dialog
  // stays until the engine has stopped writing.
  dialog.signal_response().connect(sigc::mem_fun(*this, &TTransferDialog::Response));
  dialog.signal_delete_event().connect([](GdkEventAny*) { return true; });
  // Once a second besides the bytes' arrival, so that a line that stops
  // shows it in its speed and time left.
  ticker_ = Glib::signal_timeout().connect(
      [this] {
        if (shown_.answered && !redraw_.connected()) Draw();
        return true;
      },
      TimerMs(ProgramTimer::TransferTick));
  dialog.show_all();
}

TTransferDialog::~TTransferDialog() {
  redraw_.disconnect();
  ticker_.disconnect();
  dialog.hide();
}

void TTransferDialog::Show(const TransferProgress& p) {
  shown_ = p;
  // The speed comes from the bytes as they arrive.
  if (p.answered) rate_.Add(g_get_monotonic_time(), p.received);
  // Drawn at most so often: the engine tells of every few kilobytes.
  if (redraw_.connected()) return;
  const gint64 now = g_get_monotonic_time(), due = drawnAt_ + gint64{TimerMs(ProgramTimer::TransferRedraw)} * 1000;
  if (now >= due) return Draw();
  redraw_ = Glib::signal_timeout().connect(
      [this] {
        Draw();
        return false;
      },
      static_cast<unsigned>((due - now + 999) / 1000));
}

void TTransferDialog::Draw() {
  redraw_.disconnect();
  drawnAt_ = g_get_monotonic_time();
  if (cancelling_) return;
  const TransferProgress& p = shown_;
  count.set_text(TransferCountText(std::min(p.done + 1, p.files), p.files));
  if (!p.answered) return;
  bytes.set_text(TransferProgressText(p.received, p.total, rate_.BytesPerSecond(drawnAt_)));
  if (p.total > 0)
    bar.set_fraction(std::min(1.0, static_cast<double>(p.received) / static_cast<double>(p.total)));
  else if (p.files > 1)
    bar.set_fraction(static_cast<double>(p.done) / static_cast<double>(p.files));
  else
    bar.pulse();
}

void TTransferDialog::Response(int) {
  if (cancelling_) return;
  cancelling_ = true;
  cancel->set_sensitive(false);
  bytes.set_text(Tr("正在取消…"));
  g_cancellable_cancel(cancellable_.get());
}
