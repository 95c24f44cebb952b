#pragma once
// How Orvix plays a Ruffle bundle in its player page, with Ruffle's web
// player, and keeps it as an ordinary downloaded game; apart from any
// engine.
//
// Ruffle's web player loads nothing from a file: address, so the files of
// content/ are web addresses to the movie: file:///<path> stands as
// http://localhost/<path> (the host Ruffle keeps the saves of a movie from
// file:/// under too). The movie is told the address it came from (an
// http(s) spoof_url, else its url in that form) and asks for its files by
// address: http://localhost/<path> and file:///<path> reach content/<path>,
// and an address on the origin of the movie, of spoof_url or of base_url
// reaches content/<host>/<path>, where Orvix's own bundles keep what came
// from there. A downloaded game knows its movie and files by the same web
// addresses, so what the bundle's tab saved goes on in the kept game.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bundle/BundleFormat.h"

inline constexpr std::string_view kBundleLocalOrigin = "http://localhost/";

// The web address the movie is told it came from and a kept copy knows it
// by: an http(s) spoof_url, else an http(s) url, else the url's
// http://localhost/ form (with its query); without a fragment.
std::string BundleMovieAddress(const BundleInfo& info);

// The web address of the file `path` of content/: on the origin of an
// http(s) spoof_url when it lies in that origin's folder, else its
// http://localhost/ form.
std::string BundleAddressOf(const BundleInfo& info, std::string_view path);

// The base the movie's relative addresses are taken from, as a web address
// ("" when the bundle gives none).
std::string BundleBase(const BundleInfo& info);

// The path in content/ of what the movie reaches at `address`; nothing for
// an address no file of the bundle stands for (the file itself need not be
// there).
std::optional<std::string> BundleFileFor(const BundleInfo& info, std::string_view address);

// The player page's options for the bundle, as JSON:
//   {"name", "url": the movie's address, "fromContent": its movie is in
//    content/, "network": unmapped requests go to the network (its url is an
//    http(s) address), "ruffle": {Ruffle's web player options by their names
//    there: parameters, base, quality, salign, forceAlign, scale, forceScale,
//    letterbox, frameRate, playerVersion, upgradeToHttps,
//    maxExecutionDuration, playerRuntime}, "saves": {key: value}}
// load_behavior and mock_external_interface have no counterpart in the web
// player and are left out.
std::string BundlePlayerOptions(const BundleInfo& info, const std::map<std::string, std::string>& saves);
