#pragma once
// Path rules of the orvix: scheme, apart from the engine: which address names
// which file of which folder, with what content type and headers. Anything
// not on a host's allowlist is refused.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class OrvixHost { Data, Ruffle, Player, Flash, Local, Start, Texts, Bundle };

// Folder a resource is read from. The lists are the user's files and may lie
// apart from the shipped pages (an installed program).
// Local (a movie opened from disk, found by its token) and Start (the start
// page) are served by platform/DesktopHosts. Texts is the one table of page
// texts in the user's language.
// Bundle (a Ruffle bundle opened from disk, by its token) is served by
// platform/BundleHost. Pictures are the kept games' (Data/Flash/<stamp>.png),
// which the side list shows as their icons.
enum class OrvixFolder { Data, Lists, Ruffle, Player, Flash, Local, Start, Texts, Bundle, Pictures };

struct OrvixResource {
  OrvixHost host = OrvixHost::Data;
  OrvixFolder folder = OrvixFolder::Data;
  std::string file;  // relative to the folder, decoded; empty for the player page itself
  std::string contentType;
  // Every header of the response, Content-Type included.
  std::vector<std::pair<std::string, std::string>> headers;
  // A kept game's further file takes the type its metadata (this file of
  // the same folder) records for it; empty when the type is fixed.
  std::string metadata;
};

// Gives `r` another content type, in its header too.
void SetContentType(OrvixResource& r, std::string type);

enum class OrvixRefusal {
  None,
  NotFound,  // no such host, or a name off the allowlist
  Denied,    // a name that breaks the rules: traversal, hidden, NUL, bad escape
};

struct OrvixLookup {
  std::optional<OrvixResource> resource;
  OrvixRefusal refusal = OrvixRefusal::None;
  bool ok() const { return resource.has_value(); }
};

// The origin of the local player page as WebKit writes it in Origin headers.
inline constexpr std::string_view kOrvixPlayerOrigin = "orvix://player";

// Who asks for a resource: the request's Origin header (empty without one),
// the address of the top document of the view that asks, whether the
// program made that view a player, and the movie of the kept game the
// program bound it to (empty when none).
struct OrvixRequester {
  std::string_view origin;
  std::string_view viewUri;
  bool playerView = false;
  std::string_view keptGame = {};
};

// A token of orvix://local/: 32 lower-case hexadecimal digits.
bool IsLocalMovieToken(std::string_view token);

// Whether `who` may read `r`. The player page goes only to player views.
// Movies (downloaded or opened from disk) and what a kept game keeps beside
// them go only to the player page, asking from its own origin in a view
// whose top document it is: to any other page an answer would tell which
// movies the user has. Of the movies folder, such a page reads only the
// movie, metadata and files of the kept game its view is bound to. The page
// texts go only to views showing one of the program's own pages (they tell
// the user's language). The kept games' pictures go only to the side list's
// page, in a view whose top document it is.
bool OrvixMayRead(const OrvixResource& r, const OrvixRequester& who);

// Whether `file` (a name of the movies folder, as a resource gives it)
// belongs to the kept game whose movie is `movie`: the movie itself and,
// for a stamped name, its metadata and its folder of files.
bool BelongsToKeptGame(std::string_view file, std::string_view movie);

// Whether `uri` is the address of the local player page.
bool IsPlayerPageAddress(std::string_view uri);

// Decodes %XX escapes once; nothing for a malformed escape.
std::optional<std::string> PercentDecodeOnce(std::string_view s);

// Every byte outside the URI's unreserved set as %XX (upper-case hex).
std::string PercentEncode(std::string_view s);

// An absolute address as GUri splits it (RFC 3986). Lenient where browsers
// are: a '%' without two hex digits stays as it is, the last '@' ends the
// user. Nothing for a relative reference or text GUri cannot split.
struct UriParts {
  std::string scheme;                   // lower-case
  std::optional<std::string> userinfo;  // still percent-encoded
  std::optional<std::string> host;      // none without "//"; decoded, an IPv6 address without brackets
  int port = -1;                        // -1 for none
  std::string path;                     // still percent-encoded
};
std::optional<UriParts> SplitUri(std::string_view uri);

// Resolves a full orvix: address as WebKit hands it to the scheme handler.
// The query and fragment play no part in the lookup.
OrvixLookup ResolveOrvixUri(std::string_view uri);
