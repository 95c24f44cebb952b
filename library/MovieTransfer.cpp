#include "library/MovieTransfer.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/ApplicationTitle.h"
#include "library/Leftovers.h"
#include "library/LibraryRules.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/WebEngine.h"

namespace {

// The dialog's answer when the transfer has ended by itself.
constexpr int kEnded = 1;

// The engine never reports a redirect it will not follow (to file:, for
// one): without an answer by then the transfer has failed.
constexpr unsigned kAnswerPatienceMs = 15000;

// Only web addresses are fetched, at the start and after every redirect: a
// movie never comes from a local file or another scheme.
bool IsWebAddress(const char* uri) {
  const char* scheme = uri ? g_uri_peek_scheme(uri) : nullptr;
  return scheme && (g_str_equal(scheme, "http") || g_str_equal(scheme, "https"));
}

struct TransferState {
  bool destined = false;   // the engine was told where to write
  bool refused = false;    // an error status or a redirect off the web
  bool failed = false;     // the engine reported a failure (cancel included)
  bool cancelled = false;  // the user asked to stop
  bool ended = false;      // "finished" or "failed" came: nothing more is written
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

}  // namespace

TMovieTransfer::TMovieTransfer(const std::string& folder) {
  std::string dir = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Hidden, so that neither the player nor a list ever names it.
  std::string pattern = dir + std::string(kDownloadFolderPrefix) + "XXXXXX";
  if (mkdtemp(pattern.data())) temp_ = pattern + "/";
}

TMovieTransfer::~TMovieTransfer() {
  if (temp_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(temp_, ec);
}

bool TMovieTransfer::Run(WebKitWebView* view, const std::string& url, const std::string& title,
                         Gtk::Window* owner) {
  if (!Ready() || !view || !IsWebAddress(url.c_str())) return false;

  Gtk::Dialog dialog(ApplicationTitle(), true);
  if (owner) dialog.set_transient_for(*owner);
  dialog.set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
  dialog.set_resizable(false);
  Gtk::Label name("正在下载：" + title);
  name.set_xalign(0);
  name.set_ellipsize(Pango::ELLIPSIZE_END);
  name.set_max_width_chars(40);
  Gtk::ProgressBar bar;
  Gtk::Label bytes("正在连接…");
  bytes.set_xalign(0);
  Gtk::Box* area = dialog.get_content_area();
  area->set_spacing(8);
  area->set_border_width(12);
  area->pack_start(name, Gtk::PACK_SHRINK);
  area->pack_start(bar, Gtk::PACK_SHRINK);
  area->pack_start(bytes, Gtk::PACK_SHRINK);
  Gtk::Button* cancel = dialog.add_button("取消", Gtk::RESPONSE_CANCEL);
  dialog.set_size_request(360, -1);
  dialog.show_all();

  const std::string destination = temp_ + "movie";
  auto download = GObjectPtr<WebKitDownload>::Adopt(StartOwnDownload(view, url.c_str()));
  if (!download) return false;
  WebKitDownload* d = download.get();
  TransferState s;
  std::vector<SignalConnection> signals;
  signals.push_back(ConnectGuarded<gboolean(gchar*)>(d, "decide-destination", [&, d](gchar*) -> gboolean {
    // WebKit would store an error page as well.
    WebKitURIResponse* r = webkit_download_get_response(d);
    guint status = r ? webkit_uri_response_get_status_code(r) : 0;
    if (!r || status < 200 || status > 299 || !IsWebAddress(webkit_uri_response_get_uri(r))) {
      s.refused = true;
      webkit_download_cancel(d);
      return TRUE;
    }
    s.total = webkit_uri_response_get_content_length(r);
    s.encoded = IsContentEncoded(r);
    webkit_download_set_allow_overwrite(d, FALSE);
    webkit_download_set_destination(d, destination.c_str());
    s.destined = true;
    // Connected: the size is known before the first data arrives.
    bytes.set_text(TransferProgressText(webkit_download_get_received_data_length(d), s.total));
    return TRUE;
  }));
  signals.push_back(ConnectGuarded<void(guint64)>(d, "received-data", [&, d](guint64) {
    guint64 got = webkit_download_get_received_data_length(d);
    bytes.set_text(TransferProgressText(got, s.total));
    if (s.total > 0)
      bar.set_fraction(std::min(1.0, static_cast<double>(got) / static_cast<double>(s.total)));
    else
      bar.pulse();
  }));
  auto end = [&] {
    if (s.ended) return;
    s.ended = true;
    dialog.response(kEnded);
  };
  signals.push_back(ConnectGuarded<void(GError*)>(d, "failed", [&](GError*) {
    s.failed = true;
    end();
  }));
  signals.push_back(ConnectGuarded<void()>(d, "finished", end));
  sigc::connection patience = Glib::signal_timeout().connect(
      [&, d] {
        if (!s.destined && !s.refused && !s.ended) {
          s.failed = true;
          webkit_download_cancel(d);
          end();
        }
        return false;
      },
      kAnswerPatienceMs);

  // Cancel, Escape and the close button all stop the transfer; the dialog
  // stays until the engine has stopped writing.
  while (!s.ended) {
    int answer = dialog.run();
    if (answer == kEnded || s.ended) break;
    if (!s.cancelled) {
      s.cancelled = true;
      cancel->set_sensitive(false);
      bytes.set_text("正在取消…");
      webkit_download_cancel(d);
    }
  }
  dialog.hide();
  patience.disconnect();
  signals.clear();

  struct stat st;
  if (!s.destined || s.refused || s.failed || s.cancelled || stat(destination.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode) || !ReceivedWhole(s, webkit_download_get_received_data_length(d)))
    return false;
  file_ = destination;
  return true;
}
