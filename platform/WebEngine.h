#pragma once
// The one web context of the program and the way views are made from it.
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/OrvixScheme.h"

// Prepares the program's web context before the first view exists: sandbox,
// preferred languages, the orvix: scheme, the silent handling of downloads
// that pages start. `isSideView` tells the scheme which views may read the
// data folder; by default the views made as side pages (TWebBrowser).
// The first call of a process decides.
void InitWebEngine(const OrvixSchemeFolders& folders, std::function<bool(WebKitWebView*)> isSideView = {});
WebKitWebContext* WebEngineContext();

// A view that fetches as `page` would (its session: cookies, proxy, user
// agent), holds none of the program's scripts and is never shown. Only the
// downloads of such views are let through, and only while they exist.
class TFetchView {
 public:
  explicit TFetchView(WebKitWebView* page);
  ~TFetchView();
  TFetchView(const TFetchView&) = delete;
  TFetchView& operator=(const TFetchView&) = delete;
  WebKitWebView* get() const { return view_; }

 private:
  WebKitWebView* view_;
};
