#pragma once
// A Ruffle bundle brought into Orvix: played in a player tab of its own,
// from its content/ unpacked (platform/BundleHost), with its player
// options; and 下载 in that tab keeps it as an ordinary downloaded game
// (TGameLibrary::KeepOpenedBundle, here too), listed under the bundle's name.
#include <string>

#include "app/OpenTarget.h"
#include "library/KeptStore.h"

class OpenedBundle;
class TMainForm;

// Opens the bundle `target` judged acceptable in a new active tab; a bundle
// that cannot be unpacked is refused with a message box naming it.
void OpenBundleInTab(TMainForm& form, const OpenTarget& target);

// The game of `bundle` laid out as a download keeps one, in the new folder
// `folder` (with its trailing '/'): its movie, its further files under their
// kept names, and the metadata that knows them by their web addresses (see
// bundle/BundlePlay.h). Throws std::system_error when it cannot be written,
// std::invalid_argument when the bundle's movie lies on the web.
FetchedGame FetchBundleGame(const OpenedBundle& bundle, const std::string& folder);
