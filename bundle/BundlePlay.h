#pragma once
// How Orvix plays a Ruffle bundle in its player page, with Ruffle's web
// player, and keeps it as an ordinary downloaded game; apart from any
// engine.
//
// In the player the movie is told the address it came from (spoof_url, else
// its url) and asks for its files by address: a file:/// address reaches the
// file of content/ at its path, and an http(s) address on the origin of the
// movie, of spoof_url or of base_url reaches content/<host>/<path>, where
// Orvix's own bundles keep what came from there.
//
// A downloaded game knows its movie and files by web addresses, so a kept
// bundle game's file:/// addresses stand as http://localhost/<path>: Ruffle
// keeps the saves of a movie from file:/// under "localhost" too, so the
// saves made in the bundle's tab go on in the kept game.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "bundle/BundleFormat.h"

inline constexpr std::string_view kBundleLocalOrigin = "http://localhost/";

// The address the movie is told it came from: spoof_url, else the url as
// written, without a fragment.
std::string BundleMovieAddress(const BundleInfo& info);

// The path in content/ of what the movie reaches at `address`; nothing for
// an address no file of the bundle stands for (the file itself need not be
// there).
std::optional<std::string> BundleFileFor(const BundleInfo& info, std::string_view address);

// The web address of a kept copy's movie, of its file at `path` in
// content/, and its base ("" when it has none): an http(s) address stays,
// a file:/// one becomes its http://localhost/ form, and a file on the
// origin of spoof_url takes its address there.
std::string BundleKeptAddress(const BundleInfo& info);
std::string BundleKeptAddressOf(const BundleInfo& info, std::string_view path);
std::string BundleKeptBase(const BundleInfo& info);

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
