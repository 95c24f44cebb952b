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
#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/ApplicationTitle.h"
#include "config/Translation.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/WebEngine.h"

namespace {

// The dialog's answer when the transfer has ended by itself.
constexpr int kEnded = 1;

// A server that has not answered by then is given up on.
constexpr unsigned kAnswerPatienceMs = 15000;

// Only web addresses are fetched, at the start and after every redirect: a
// movie never comes from a local file or another scheme.
bool IsWebAddress(const char* uri) {
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

struct TransferState {
  bool converted = false;  // the answer became a download
  bool destined = false;   // the engine was told where to write
  bool cancelled = false;  // the user asked to stop
  bool ended = false;      // nothing more comes or is written
  bool downloadEnded = false;  // the download reported its end
  DownloadOutcome outcome;     // the first failure seen
  guint64 total = 0;       // announced size, 0 when unknown
  bool encoded = false;    // the announced size is of a compressed body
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

TMovieTransfer::TMovieTransfer(const std::string& folder) {
  std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Hidden, so that neither the player nor a list ever names it.
  std::string pattern = dir + std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (mkdtemp(pattern.data()))
    temp_ = pattern + "/";
  else
    tempError_ = errno;
}

TMovieTransfer::~TMovieTransfer() {
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
}

// The progress dialog's parts that every file's transfer updates.
struct TMovieTransfer::Dialog {
  Gtk::Dialog& dialog;
  Gtk::ProgressBar& bar;
  Gtk::Label& bytes;
  Gtk::Button& cancel;
  bool cancelled = false;  // the user asked to stop
};

DownloadOutcome TMovieTransfer::Run(WebKitWebView* page, const std::vector<TransferItem>& items,
                                    const std::string& title, Gtk::Window* owner, std::uint64_t byteLimit) {
  for (const TransferItem& item : items)
    if (!IsWebAddress(item.url.c_str())) return {DownloadFailure::NotWebAddress};
  if (items.empty()) return {DownloadFailure::NotWebAddress};
  if (!Ready()) return {WriteFailure(tempError_)};
  if (!page) return {DownloadFailure::Cancelled};  // the tab has gone

  Gtk::Dialog dialog(ApplicationTitle(), true);
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  dialog.set_resizable(false);
  Gtk::Label name(Tr("正在下载：") + title);
  name.set_xalign(0);
  name.set_ellipsize(Pango::ELLIPSIZE_END);
  name.set_max_width_chars(40);
  // Only a game of more than one file counts them.
  Gtk::Label count;
  count.set_xalign(0);
  Gtk::ProgressBar bar;
  Gtk::Label bytes(Tr("正在连接…"));
  bytes.set_xalign(0);
  Gtk::Box* area = dialog.get_content_area();
  area->set_spacing(8);
  area->set_border_width(12);
  area->pack_start(name, Gtk::PACK_SHRINK);
  if (items.size() > 1) area->pack_start(count, Gtk::PACK_SHRINK);
  area->pack_start(bar, Gtk::PACK_SHRINK);
  area->pack_start(bytes, Gtk::PACK_SHRINK);
  Gtk::Button* cancel = dialog.add_button(Tr("取消"), Gtk::RESPONSE_CANCEL);
  dialog.set_size_request(360, -1);
  dialog.show_all();

  // One hidden view for them all: made while the page is there, it stays
  // when the tab goes meanwhile.
  TFetchView fetcher(page);
  Dialog parts{dialog, bar, bytes, *cancel};
  files_.clear();
  std::uint64_t used = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    count.set_text(TransferCountText(i + 1, items.size()));
    if (i > 0) {
      bytes.set_text(Tr("正在连接…"));
      bar.set_fraction(0);
    }
    TransferredFile got;
    DownloadOutcome outcome =
        Fetch(fetcher.get(), items[i], byteLimit - std::min(used, byteLimit), parts, got);
    if (outcome.failure != DownloadFailure::None) {
      dialog.hide();
      return outcome;
    }
    used += got.size;
    files_.push_back(std::move(got));
  }
  dialog.hide();
  file_ = items.front().destination;
  return {};
}

DownloadOutcome TMovieTransfer::Fetch(WebKitWebView* fetcher, const TransferItem& item, std::uint64_t room,
                                      Dialog& parts, TransferredFile& got) {
  const std::string& referer = item.referer;
  Gtk::Dialog& dialog = parts.dialog;
  Gtk::ProgressBar& bar = parts.bar;
  Gtk::Label& bytes = parts.bytes;
  const std::string& destination = item.destination;
  // The file is asked for as a load of a view of its own that the answer
  // turns into a download: only a load carries the headers given here.
  GObjectPtr<WebKitDownload> download;
  TransferState s;
  s.cancelled = parts.cancelled;
  std::vector<SignalConnection> signals;
  auto end = [&] {
    if (s.ended) return;
    s.ended = true;
    dialog.response(kEnded);
  };
  auto fail = [&](DownloadOutcome why) {
    if (s.outcome.failure == DownloadFailure::None) s.outcome = why;
    end();
  };
  signals.push_back(ConnectGuarded<gboolean(WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
      fetcher, "decide-policy",
      [&](WebKitPolicyDecision* d, WebKitPolicyDecisionType type) -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
          // The address asked for, and every redirect.
          WebKitNavigationAction* a =
              webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
          if (IsWebAddress(webkit_uri_request_get_uri(webkit_navigation_action_get_request(a)))) {
            webkit_policy_decision_use(d);
          } else {
            webkit_policy_decision_ignore(d);
            fail({DownloadFailure::LeftTheWeb});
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
          fail({DownloadFailure::LeftTheWeb});
        } else if (status < 200 || status > 299) {
          webkit_policy_decision_ignore(d);
          fail({DownloadFailure::ErrorStatus, status});
        } else if (s.ended) {
          webkit_policy_decision_ignore(d);
        } else if (static_cast<guint64>(std::max<gint64>(webkit_uri_response_get_content_length(r), 0)) > room) {
          // Announced beyond what the game may still take: never begun.
          webkit_policy_decision_ignore(d);
          fail({DownloadFailure::TooLarge});
        } else {
          s.converted = true;
          webkit_policy_decision_download(d);
        }
        return TRUE;
      }));
  // Silent, as every view of the program: a site asking for a password
  // gets none, and its refusal is told.
  signals.push_back(ConnectGuarded<gboolean(WebKitAuthenticationRequest*)>(
      fetcher, "authenticate", [&](WebKitAuthenticationRequest* request) -> gboolean {
        fail({DownloadFailure::ErrorStatus,
              webkit_authentication_request_is_for_proxy(request) ? 407u : 401u});
        webkit_authentication_request_cancel(request);
        return TRUE;
      }));
  signals.push_back(ConnectGuarded<gboolean(WebKitLoadEvent, gchar*, GError*)>(
      fetcher, "load-failed", [&](WebKitLoadEvent, gchar* uri, GError* error) -> gboolean {
        // A load that became the download ends as interrupted; the download
        // goes on. The load of the file before, in the same view, may tell
        // so only now.
        if (s.converted || g_error_matches(error, WEBKIT_POLICY_ERROR,
                                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
          return TRUE;
        if (s.cancelled)
          end();
        else if (!IsWebAddress(uri))
          fail({DownloadFailure::LeftTheWeb});  // a redirect the engine refused
        else
          fail({DownloadFailure::NoConnection});
        return TRUE;  // no error page
      }));

  // The speed and the time left come from the bytes as they arrive, and
  // once a second besides, so that a line that stops shows it.
  TransferRate rate;
  auto showProgress = [&](guint64 received) {
    const std::int64_t now = g_get_monotonic_time();
    rate.Add(now, received);
    bytes.set_text(TransferProgressText(received, s.total, rate.BytesPerSecond(now)));
  };
  auto follow = [&](WebKitDownload* d) {
    signals.push_back(ConnectGuarded<gboolean(gchar*)>(d, "decide-destination", [&, d](gchar*) -> gboolean {
      WebKitURIResponse* r = webkit_download_get_response(d);
      guint status = r ? webkit_uri_response_get_status_code(r) : 0;
      if (!r || status < 200 || status > 299 || !IsWebAddress(webkit_uri_response_get_uri(r))) {
        fail({r && status ? DownloadFailure::ErrorStatus : DownloadFailure::NoConnection, status});
        webkit_download_cancel(d);
        return TRUE;
      }
      s.total = webkit_uri_response_get_content_length(r);
      s.encoded = IsContentEncoded(r);
      got.type = ContentTypeOf(r);
      webkit_download_set_allow_overwrite(d, FALSE);
      webkit_download_set_destination(d, destination.c_str());
      s.destined = true;
      // Beyond what the game may still take: cancelled once the dialog's
      // loop has ended (the engine does not take a cancel from within this
      // signal well).
      if (s.total > room) fail({DownloadFailure::TooLarge});
      // Connected: the size is known before the first data arrives.
      showProgress(webkit_download_get_received_data_length(d));
      return TRUE;
    }));
    signals.push_back(ConnectGuarded<void(guint64)>(d, "received-data", [&, d](guint64) {
      guint64 received = webkit_download_get_received_data_length(d);
      if (received > room) {
        // Cancelled once the dialog's loop has ended, outside the engine's
        // own signal.
        fail({DownloadFailure::TooLarge});
        return;
      }
      showProgress(received);
      if (s.total > 0)
        bar.set_fraction(std::min(1.0, static_cast<double>(received) / static_cast<double>(s.total)));
      else
        bar.pulse();
    }));
    signals.push_back(ConnectGuarded<void(GError*)>(d, "failed", [&](GError* error) {
      s.downloadEnded = true;
      if (s.cancelled)
        end();
      else if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_DESTINATION))
        fail({WriteFailureIn(temp_, s.total)});
      else
        fail({DownloadFailure::CutOff});
    }));
    signals.push_back(ConnectGuarded<void()>(d, "finished", [&] {
      s.downloadEnded = true;
      end();
    }));
  };
  signals.push_back(
      ConnectGuarded<void(WebKitDownload*)>(WebEngineContext(), "download-started", [&](WebKitDownload* d) {
        if (download || webkit_download_get_web_view(d) != fetcher) return;
        download = GObjectPtr<WebKitDownload>::Ref(d);
        follow(d);
        if (s.ended) webkit_download_cancel(d);
      }));

  sigc::connection patience = Glib::signal_timeout().connect(
      [&] {
        if (!s.destined && !s.ended) {
          if (download) webkit_download_cancel(download.get());
          webkit_web_view_stop_loading(fetcher);
          fail({DownloadFailure::NoAnswer});
        }
        return false;
      },
      kAnswerPatienceMs);
  sigc::connection ticker = Glib::signal_timeout().connect_seconds(
      [&] {
        if (s.destined && !s.ended && !s.cancelled && download)
          showProgress(webkit_download_get_received_data_length(download.get()));
        return true;
      },
      1);

  WebKitURIRequest* request = webkit_uri_request_new(item.url.c_str());
  if (IsWebAddress(referer.c_str()))
    soup_message_headers_replace(webkit_uri_request_get_http_headers(request), "Referer", referer.c_str());
  webkit_web_view_load_request(fetcher, request);
  g_object_unref(request);

  // Cancel, Escape and the close button all stop the transfer; the dialog
  // stays until the engine has stopped writing.
  while (!s.ended) {
    int answer = dialog.run();
    if (answer == kEnded || s.ended) break;
    if (!s.cancelled) {
      s.cancelled = parts.cancelled = true;
      parts.cancel.set_sensitive(false);
      bytes.set_text(Tr("正在取消…"));
      if (download) {
        webkit_download_cancel(download.get());
      } else {
        // Nothing is written yet; a download still on its way is cancelled
        // when it starts.
        webkit_web_view_stop_loading(fetcher);
        end();
      }
    }
  }
  patience.disconnect();
  ticker.disconnect();
  signals.clear();
  // Only a download that was refused before it wrote anything is still on.
  if (download && !s.downloadEnded) webkit_download_cancel(download.get());

  if (s.cancelled) return {DownloadFailure::Cancelled};
  if (s.outcome.failure != DownloadFailure::None) return s.outcome;
  struct stat st;
  if (!download || !s.destined || stat(destination.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !ReceivedWhole(s, webkit_download_get_received_data_length(download.get())))
    return {DownloadFailure::CutOff};
  got.size = static_cast<std::uint64_t>(st.st_size);
  return {};
}
