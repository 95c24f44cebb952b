#include "platform/WebEngine.h"

#include "platform/GuardedCallback.h"
#include "platform/WebBrowser.h"

namespace {
bool startingOwnDownload = false;
const char* const kOwnDownload = "orvix-own-download";
}  // namespace

WebKitWebContext* WebEngineContext() { return webkit_web_context_get_default(); }

void InitWebEngine(const OrvixSchemeFolders& folders, std::function<bool(WebKitWebView*)> isSideView) {
  static bool done = false;
  if (done) return;
  done = true;
  WebKitWebContext* ctx = WebEngineContext();
  webkit_web_context_set_sandbox_enabled(ctx, TRUE);
  // Under a C locale navigator.language would be "C", on which Ruffle fails.
  const gchar* languages[] = {"zh-CN", "en-US", nullptr};
  webkit_web_context_set_preferred_languages(ctx, languages);
  if (!isSideView)
    isSideView = [](WebKitWebView* v) {
      TWebBrowser* b = TWebBrowser::FromView(v);
      return b && b->kind() == TWebBrowser::Kind::SidePage;
    };
  RegisterOrvixScheme(ctx, folders, std::move(isSideView));

  // Nothing is written that the user did not ask for: a download that a page
  // starts by itself is cancelled at once.
  static SignalConnection downloads = ConnectGuarded<void(WebKitDownload*)>(
      ctx, "download-started", [](WebKitDownload* download) {
        if (startingOwnDownload) {
          g_object_set_data(G_OBJECT(download), kOwnDownload, GINT_TO_POINTER(1));
          return;
        }
        if (!g_object_get_data(G_OBJECT(download), kOwnDownload)) webkit_download_cancel(download);
      });
}

WebKitDownload* StartOwnDownload(WebKitWebView* view, const char* uri) {
  startingOwnDownload = true;
  WebKitDownload* d = webkit_web_view_download_uri(view, uri);
  startingOwnDownload = false;
  if (d) g_object_set_data(G_OBJECT(d), kOwnDownload, GINT_TO_POINTER(1));
  return d;
}
