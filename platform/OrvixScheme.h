#pragma once
// The program's own read-only scheme orvix:, one host per folder and each
// its own origin:
//   orvix://data/<file>    side pages and the two lists, only to the side views
//   orvix://ruffle/<file>  Ruffle, to anyone
//   orvix://player/swf.htm the local player page, to player views only
//   orvix://flash/<name>   downloaded movies, never as a page, only to the
//                          player page (its origin, its view), of the one
//                          kept game its view is bound to (PlayerViews.h)
//   orvix://texts/texts.js the pages' texts in the user's language, only to
//                          views showing the program's own pages
//   orvix://local/, orvix://start/  see platform/DesktopHosts.h
#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

struct OrvixSchemeFolders {
  std::string data;    // folder of top.html, left.html and the lists
  std::string ruffle;  // folder of the Ruffle files
  std::string player;  // full path of the local player page
  std::string flash;   // folder of the downloaded movies
  // Folder of the two lists when it is not `data` (an installed program).
  std::string lists = {};
  // Full path of the page texts; by default the program's own table of the
  // catalogue its texts come from (Data/texts/ of the shipped files).
  std::string texts = {};
};

// Registers the scheme on `context` (secure and CORS-enabled). `isSideView`
// tells whether a request's view is one of the two side views; it is called
// on the UI thread for every request to orvix://data/. Refused requests fail
// with G_IO_ERROR_NOT_FOUND or G_IO_ERROR_PERMISSION_DENIED.
void RegisterOrvixScheme(WebKitWebContext* context, OrvixSchemeFolders folders,
                         std::function<bool(WebKitWebView*)> isSideView);

// Fails `request` with `code` and a message naming its address.
void RefuseOrvixRequest(WebKitURISchemeRequest* request, GIOErrorEnum code);
