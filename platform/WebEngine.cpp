#include "platform/WebEngine.h"

#include "config/ProgramPaths.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/WebBrowser.h"

namespace {
// Marks the views whose downloads the program itself starts.
const char* const kFetchView = "orvix-fetch-view";
}  // namespace

// Its website data lies under the user data root, never in the engine's
// default folders, which every copy of the program would share.
WebKitWebContext* WebEngineContext() {
  static WebKitWebContext* const ctx = [] {
    const WebDataRoots roots = RunningWebDataRoots();
    auto data = GObjectPtr<WebKitWebsiteDataManager>::Adopt(webkit_website_data_manager_new(
        "base-data-directory", roots.data.c_str(), "base-cache-directory", roots.cache.c_str(), nullptr));
    return webkit_web_context_new_with_website_data_manager(data.get());
  }();
  return ctx;
}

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
        WebKitWebView* view = webkit_download_get_web_view(download);
        if (!view || !g_object_get_data(G_OBJECT(view), kFetchView)) webkit_download_cancel(download);
      });
}

TFetchView::TFetchView(WebKitWebView* page) {
  // Related to the page: its session and its web process. Its own content
  // manager: none of the program's helpers, no message handlers.
  auto scripts = GObjectPtr<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", page, "settings",
                                       webkit_web_view_get_settings(page), "user-content-manager",
                                       scripts.get(), nullptr));
  g_object_ref_sink(view_);
  g_object_set_data(G_OBJECT(view_), kFetchView, GINT_TO_POINTER(1));
}

TFetchView::~TFetchView() {
  // A download still on its way is no longer wanted.
  g_object_set_data(G_OBJECT(view_), kFetchView, nullptr);
  webkit_web_view_stop_loading(view_);
  g_object_unref(view_);
}
