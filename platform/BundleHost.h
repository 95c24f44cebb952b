#pragma once
// orvix://bundle/<token>/: a Ruffle bundle the user opened from disk, for the
// one player tab it was opened in. The bundle is unpacked into a hidden
// folder of the movies folder (the kind the start-up clean-up removes after
// a crash), so that it is served as it was checked, whatever happens to the
// bundle's own file meanwhile; the folder goes when the tab does.
//   orvix://bundle/<token>/options.json   the player options (BundlePlay)
//   orvix://bundle/<token>/at/<address>   the file the movie reaches there
// Both go to the player page of that tab only; no link is ever followed.
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundle/BundleReader.h"
#include "platform/SchemePaths.h"

class OpenedBundle {
 public:
  // Unpacks `bundle` (opened from `given`) into a new hidden folder of the
  // movies folder `flashFolder` (with its trailing '/'). Throws what
  // RuffleBundle::ExtractTo throws; nothing is left behind then.
  OpenedBundle(const RuffleBundle& bundle, std::string given, const std::string& flashFolder);
  ~OpenedBundle();
  OpenedBundle(const OpenedBundle&) = delete;
  OpenedBundle& operator=(const OpenedBundle&) = delete;

  const std::string& Given() const { return given_; }
  const BundleInfo& Info() const { return info_; }
  const std::vector<BundleFile>& Files() const { return files_; }
  // The bundle's saves that are its movie's own.
  const std::map<std::string, std::string>& Saves() const { return saves_; }
  // The unpacked content/ folder.
  const std::string& Content() const { return content_; }

 private:
  std::string given_, holder_, content_;
  BundleInfo info_;
  std::vector<BundleFile> files_;
  std::map<std::string, std::string> saves_;
};

// A new token under which the player page in `view` plays `bundle`, for as
// long as the view lives.
std::string IssueBundleToken(WebKitWebView* view, std::shared_ptr<const OpenedBundle> bundle);

// The player page's address for the bundle opened under `token`.
std::string OpenedBundleAddress(const std::string& token);

// Answers a request for a Bundle resource (always, before returning).
void ServeBundle(WebKitURISchemeRequest* request, const OrvixResource& resource);
