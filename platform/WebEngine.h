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

// Downloads are refused unless the program itself starts them through here.
WebKitDownload* StartOwnDownload(WebKitWebView* view, const char* uri);
