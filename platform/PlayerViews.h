#pragma once
// The views that show the local player page, and the one kept game each of
// them may read. The view carries its binding, set by the program alone: a
// page's address, which pages and movies can choose, binds nothing.
//   A player view may show orvix://player/ as its top document; no other
//   view loads it, and no frame anywhere.
//   A player view bound to a kept game reads that game's movie, metadata and
//   files of the movies folder, and nothing else there.
// A view can be made a player first and given its game later.
#include <webkit2/webkit2.h>

#include <string>

void MakePlayerView(WebKitWebView* view);
bool IsPlayerView(WebKitWebView* view);

// Makes `view` a player view bound to the kept game whose movie is `movie`
// (a list entry's name in the movies folder). Once: a view bound to one game
// is never bound to another (false, nothing changes).
bool BindKeptGame(WebKitWebView* view, const std::string& movie);
// The movie of the kept game `view` is bound to; empty when none.
std::string KeptGameOf(WebKitWebView* view);
