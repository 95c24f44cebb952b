#pragma once
// The hosts of orvix: for what the user brings from the desktop:
//   orvix://local/<token>    a movie opened from disk, exactly that file, to
//                            the player page of the one view it was given to
//   orvix://start/index.html the start page, static, to the home tab only
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/MovieFile.h"
#include "platform/SchemePaths.h"

// A new token under which the player page in `view` reads the movie at
// `path`, checked as `facts` says: while that file is still the one checked,
// for as long as the program runs. Every call gives a token of its own, and
// makes `view` a player view.
std::string IssueLocalMovieToken(WebKitWebView* view, const std::string& path, const MovieFileFacts& facts);

// The start page is the shipped page `file`, in which the mark
// <!--config-path--> becomes the full path of Config.dat, as text.
// `isHomeTab` tells which view may load it.
void SetStartPage(std::string file, std::string configPath, std::function<bool(WebKitWebView*)> isHomeTab);

// Answers a request for a Local, Start or Bundle resource (always, before
// returning).
void ServeDesktopHost(WebKitURISchemeRequest* request, const OrvixResource& resource);

// A new token of 32 lower-case hexadecimal digits, from the system's random
// source.
std::string NewDesktopToken();

// Answers `request` with `stream` of `size` bytes and the headers of `res`.
void RespondWithStream(WebKitURISchemeRequest* request, const OrvixResource& res, GInputStream* stream, gint64 size);
