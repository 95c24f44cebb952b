#include "platform/SchemePaths.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "library/KeptGame.h"

namespace {

// Page assets of the side pages: directly in the data folder or in its
// subfolder pages/.
constexpr std::string_view kAssetFolder = "pages";

// Extensions are written in lower case and without the dot, because TypeOf compares them with a
// lower-cased extension.
struct TypeByExtension {
  std::string_view ext;
  std::string_view type;
};

// This table is also the allowlist for data assets: an extension without a row here is refused as
// NotFound. HTML has no row, so the two pages named in ResolveData are the only ones served from
// there.
constexpr std::array kAssetTypes = {
    TypeByExtension{"css", "text/css; charset=utf-8"},
    TypeByExtension{"js", "application/javascript; charset=utf-8"},
    TypeByExtension{"svg", "image/svg+xml"},
    TypeByExtension{"png", "image/png"},
    TypeByExtension{"gif", "image/gif"},
    TypeByExtension{"jpg", "image/jpeg"},
};

constexpr std::array kRuffleTypes = {
    TypeByExtension{"js", "application/javascript; charset=utf-8"},
    TypeByExtension{"wasm", "application/wasm"},
    TypeByExtension{"map", "application/json"},
};

constexpr std::string_view kHtmlType = "text/html; charset=utf-8";
constexpr std::string_view kListType = "application/xml";
constexpr std::string_view kMovieType = "application/x-shockwave-flash";
constexpr std::string_view kMetadataType = "application/json";
constexpr std::string_view kKeptFileType = "application/octet-stream";

std::string Lower(std::string_view s) {
  std::string r(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF, which bytes above 127 would be where char is signed.
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return std::tolower(c); });
  return r;
}

// A plain file name: not empty, not hidden or temporary (leading '.', which
// also rules out "." and ".."), no separator and no NUL.
bool IsBareName(std::string_view name) {
  return !name.empty() && name.front() != '.' && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

template <std::size_t N>
std::optional<std::string_view> TypeOf(std::string_view name, const std::array<TypeByExtension, N>& table) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  // Only the part after the last dot counts, in any case: "a.min.JS" gives "js". A name ending in
  // a dot gives an empty extension, which matches no row.
  std::string ext = Lower(name.substr(dot + 1));
  for (const auto& t : table)
    if (t.ext == ext) return t.type;
  return std::nullopt;
}

OrvixLookup Refused(OrvixRefusal why) { return OrvixLookup{std::nullopt, why}; }

OrvixLookup Found(OrvixHost host, OrvixFolder folder, std::string file, std::string_view type,
                  std::vector<std::pair<std::string, std::string>> extra = {}) {
  OrvixResource r{host, folder, std::move(file), std::string(type), {}, {}};
  // Content-Type goes into the header list as well as the field; SetContentType relies on this
  // entry, since it rewrites an existing header and adds none.
  r.headers.emplace_back("Content-Type", r.contentType);
  for (auto& h : extra) r.headers.push_back(std::move(h));
  return OrvixLookup{std::move(r), OrvixRefusal::None};
}

// "pictures/<stamp>.png": a kept game's picture, by its stamp alone.
constexpr std::string_view kPictureFolder = "pictures/";

OrvixLookup ResolvePicture(std::string_view name) {
  constexpr std::string_view kPng = ".png";
  if (!name.ends_with(kPng) || !IsKeptStamp(name.substr(0, name.size() - kPng.size())))
    return Refused(OrvixRefusal::Denied);
  return Found(OrvixHost::Data, OrvixFolder::Pictures, std::string(name), "image/png",
               {{"X-Content-Type-Options", "nosniff"}});
}

OrvixLookup ResolveData(const std::string& path) {
  if (path.starts_with(kPictureFolder)) return ResolvePicture(std::string_view(path).substr(kPictureFolder.size()));
  if (path == "top.html" || path == "left.html")
    return Found(OrvixHost::Data, OrvixFolder::Data, path, kHtmlType);
  if (path == "gamefavorites.xml" || path == "gamelocal.xml")
    return Found(OrvixHost::Data, OrvixFolder::Lists, path, kListType, {{"Cache-Control", "no-store"}});
  std::string_view name = path;
  if (auto slash = name.find('/'); slash != std::string_view::npos) {
    if (name.substr(0, slash) != kAssetFolder) return Refused(OrvixRefusal::NotFound);
    name.remove_prefix(slash + 1);
  }
  if (!IsBareName(name)) return Refused(OrvixRefusal::Denied);
  auto type = TypeOf(name, kAssetTypes);
  if (!type) return Refused(OrvixRefusal::NotFound);
  return Found(OrvixHost::Data, OrvixFolder::Data, path, *type);
}

OrvixLookup ResolveRuffle(const std::string& path) {
  if (!IsBareName(path)) return Refused(OrvixRefusal::Denied);
  auto type = TypeOf(path, kRuffleTypes);
  if (!type) return Refused(OrvixRefusal::NotFound);
  // Any origin may fetch these files, and OrvixMayRead does not restrict this host either.
  return Found(OrvixHost::Ruffle, OrvixFolder::Ruffle, path, *type, {{"Access-Control-Allow-Origin", "*"}});
}

OrvixLookup ResolvePlayer(const std::string& path) {
  if (path != "swf.htm") return Refused(OrvixRefusal::NotFound);
  // The empty file name stands for the player page itself, so a caller must not treat it as a
  // missing name.
  return Found(OrvixHost::Player, OrvixFolder::Player, "", kHtmlType);
}

// Whatever a downloaded file holds, it is never sniffed, never a document
// with a script or an origin of its own.
OrvixLookup FoundInFlash(std::string path, std::string_view type) {
  return Found(OrvixHost::Flash, OrvixFolder::Flash, std::move(path), type,
               {{"Access-Control-Allow-Origin", std::string(kOrvixPlayerOrigin)},
                {"X-Content-Type-Options", "nosniff"},
                {"Content-Security-Policy", "sandbox"}});
}

// "<stamp>.files/<stored name>": one level down, and only in that form.
OrvixLookup ResolveKeptFile(const std::string& path, std::size_t slash) {
  std::string_view folder = std::string_view(path).substr(0, slash);
  std::string_view name = std::string_view(path).substr(slash + 1);
  constexpr std::string_view kSuffix = ".files";
  // The suffix test has to come first: without it the subtraction could wrap around for a folder
  // shorter than ".files".
  if (!folder.ends_with(kSuffix) || !IsKeptStamp(folder.substr(0, folder.size() - kSuffix.size())) ||
      !IsKeptFileName(name))
    return Refused(OrvixRefusal::Denied);
  // The generic type is a starting value; the metadata name set next tells where the recorded type
  // is found. FoundInFlash fills resource on every call, so it can be dereferenced without a
  // check.
  OrvixLookup found = FoundInFlash(path, kKeptFileType);
  found.resource->metadata = KeptMetadataName(folder.substr(0, folder.size() - kSuffix.size()));
  return found;
}

OrvixLookup ResolveFlash(const std::string& path) {
  // Paths with a slash must branch off before IsBareName, which would refuse every one of them.
  if (auto slash = path.find('/'); slash != std::string::npos) return ResolveKeptFile(path, slash);
  if (!IsBareName(path)) return Refused(OrvixRefusal::Denied);
  // The player page may lie in the movies folder; it is served by its own host.
  if (path == "swf.htm") return Refused(OrvixRefusal::NotFound);
  constexpr std::string_view kJson = ".json";
  // A .json name whose stem is not a kept stamp falls through and is served with the movie type.
  if (path.ends_with(kJson) && IsKeptStamp(std::string_view(path).substr(0, path.size() - kJson.size())))
    return FoundInFlash(path, kMetadataType);
  // Anything else there is a movie.
  return FoundInFlash(path, kMovieType);
}

// A movie the user opened from disk, named by the token it was given: served
// as a downloaded movie is, to the player page only.
OrvixLookup ResolveLocal(const std::string& path) {
  if (!IsLocalMovieToken(path)) return Refused(OrvixRefusal::NotFound);
  return Found(OrvixHost::Local, OrvixFolder::Local, path, kMovieType,
               {{"Access-Control-Allow-Origin", std::string(kOrvixPlayerOrigin)},
                {"X-Content-Type-Options", "nosniff"},
                {"Content-Security-Policy", "sandbox"}});
}

// A Ruffle bundle opened from disk, named by its token:
// "<token>/options.json", its player options, and "<token>/at/<address>",
// the file of the bundle the movie reaches at that address. Served as a
// downloaded movie is, to the player page only.
OrvixLookup ResolveBundle(const std::string& path) {
  constexpr std::size_t kToken = 32;
  constexpr std::string_view kOptions = "/options.json", kAt = "/at/";
  if (path.size() <= kToken || !IsLocalMovieToken(std::string_view(path).substr(0, kToken)))
    return Refused(OrvixRefusal::NotFound);
  const std::string_view rest = std::string_view(path).substr(kToken);
  std::string_view type = kKeptFileType;
  if (rest == kOptions)
    type = kMetadataType;
  else if (!rest.starts_with(kAt) || rest.size() == kAt.size() || rest.size() > kAt.size() + kKeptMaxAddress)
    return Refused(OrvixRefusal::NotFound);
  return Found(OrvixHost::Bundle, OrvixFolder::Bundle, path, type,
               {{"Access-Control-Allow-Origin", std::string(kOrvixPlayerOrigin)},
                {"X-Content-Type-Options", "nosniff"},
                {"Content-Security-Policy", "sandbox"}});
}

// The start page: one static page without scripts. Its form is the
// program's helper's to read, never sent anywhere.
OrvixLookup ResolveStart(const std::string& path) {
  if (path != "index.html") return Refused(OrvixRefusal::NotFound);
  return Found(OrvixHost::Start, OrvixFolder::Start, path, kHtmlType,
               {{"Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; img-src orvix:; form-action 'none'"},
                {"Cache-Control", "no-store"}});
}

// orvix://texts/texts.js: the page texts of the user's language.
OrvixLookup ResolveTexts(const std::string& path) {
  if (path != "texts.js") return Refused(OrvixRefusal::NotFound);
  return Found(OrvixHost::Texts, OrvixFolder::Texts, "", "application/javascript; charset=utf-8");
}

// A page of the program's own: the side pages and the player page.
bool IsProgramPage(std::string_view uri) {
  OrvixLookup page = ResolveOrvixUri(uri);
  if (!page.ok()) return false;
  const OrvixResource& r = *page.resource;
  return r.host == OrvixHost::Player || (r.host == OrvixHost::Data && r.contentType == kHtmlType);
}

}  // namespace

bool IsLocalMovieToken(std::string_view t) {
  return t.size() == 32 &&
         std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<std::string> PercentDecodeOnce(std::string_view s) {
  if (s.empty()) return std::string();
  // The bytes form, unlike g_uri_unescape_string, keeps %00 for the caller
  // to judge.
  GBytes* bytes = g_uri_unescape_bytes(s.data(), static_cast<gssize>(s.size()), nullptr, nullptr);
  if (!bytes) return std::nullopt;
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

OrvixLookup ResolveOrvixUri(std::string_view uri) {
  // Split here as the engine wrote the address, not by GUri: GUri decodes the
  // host (orvix://pl%61yer/ would be the player) and, relaxed, drops white
  // space, and an allowlist takes only the exact text.
  constexpr std::string_view kPrefix = "orvix://";
  if (uri.size() < kPrefix.size() || Lower(uri.substr(0, kPrefix.size())) != kPrefix)
    return Refused(OrvixRefusal::NotFound);
  uri.remove_prefix(kPrefix.size());
  uri = uri.substr(0, uri.find_first_of("?#"));
  auto slash = uri.find('/');
  if (slash == std::string_view::npos) return Refused(OrvixRefusal::NotFound);
  std::string_view host = uri.substr(0, slash);
  auto path = PercentDecodeOnce(uri.substr(slash + 1));
  if (!path) return Refused(OrvixRefusal::Denied);
  if (path->empty()) return Refused(OrvixRefusal::NotFound);
  if (path->find('\0') != std::string::npos) return Refused(OrvixRefusal::Denied);
  if (host == "data") return ResolveData(*path);
  if (host == "ruffle") return ResolveRuffle(*path);
  if (host == "player") return ResolvePlayer(*path);
  if (host == "flash") return ResolveFlash(*path);
  if (host == "local") return ResolveLocal(*path);
  if (host == "start") return ResolveStart(*path);
  if (host == "texts") return ResolveTexts(*path);
  if (host == "bundle") return ResolveBundle(*path);
  return Refused(OrvixRefusal::NotFound);
}

void SetContentType(OrvixResource& r, std::string type) {
  r.contentType = std::move(type);
  for (auto& [name, value] : r.headers)
    if (name == "Content-Type") value = r.contentType;
}

bool OrvixMayRead(const OrvixResource& r, const OrvixRequester& who) {
  if (r.host == OrvixHost::Texts) return IsProgramPage(who.viewUri);
  if (r.folder == OrvixFolder::Pictures) {
    OrvixLookup top = ResolveOrvixUri(who.viewUri);
    return top.ok() && top.resource->host == OrvixHost::Data && top.resource->file == "left.html";
  }
  if (r.host == OrvixHost::Player) return who.playerView;
  if (r.host != OrvixHost::Flash && r.host != OrvixHost::Local && r.host != OrvixHost::Bundle) return true;
  if (who.origin != kOrvixPlayerOrigin || !who.playerView || !IsPlayerPageAddress(who.viewUri)) return false;
  // A movie or bundle opened from disk: its token names the one view it goes to.
  return r.host == OrvixHost::Local || r.host == OrvixHost::Bundle || BelongsToKeptGame(r.file, who.keptGame);
}

bool BelongsToKeptGame(std::string_view file, std::string_view movie) {
  if (movie.empty()) return false;
  if (file == movie) return true;
  std::optional<std::string> stamp = KeptStamp(movie);
  if (!stamp) return false;
  const std::string folder = KeptFolderName(*stamp) + "/";
  return file == KeptMetadataName(*stamp) || (file.starts_with(folder) && file.size() > folder.size());
}

bool IsPlayerPageAddress(std::string_view uri) {
  OrvixLookup page = ResolveOrvixUri(uri);
  return page.ok() && page.resource->host == OrvixHost::Player;
}

std::string PercentEncode(std::string_view s) {
  if (s.empty()) return std::string();
  gchar* encoded = g_uri_escape_bytes(reinterpret_cast<const guint8*>(s.data()), s.size(), nullptr);
  std::string out(encoded);
  g_free(encoded);
  return out;
}

std::optional<UriParts> SplitUri(std::string_view uri) {
  if (uri.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(uri);
  // Relaxed, GUri also trims white space and drops tabs and line breaks,
  // which changes the address; with any of them it splits strictly and keeps
  // them, encoded.
  const bool blank = text.find_first_of(" \t\n\r\v\f") != std::string::npos;
  const GUriFlags flags = GUriFlags(G_URI_FLAGS_ENCODED | (blank ? 0 : G_URI_FLAGS_PARSE_RELAXED));
  gchar *scheme = nullptr, *userinfo = nullptr, *host = nullptr, *path = nullptr;
  UriParts parts;
  if (!g_uri_split(text.c_str(), flags, &scheme, &userinfo, &host, &parts.port, &path, nullptr, nullptr, nullptr))
    return std::nullopt;
  auto take = [](gchar* s) { return std::unique_ptr<gchar, decltype(&g_free)>(s, g_free); };
  auto ownScheme = take(scheme), ownUserinfo = take(userinfo), ownHost = take(host), ownPath = take(path);
  if (!scheme) return std::nullopt;
  parts.scheme = scheme;
  if (userinfo) parts.userinfo = userinfo;
  if (host) parts.host = host;
  parts.path = path ? path : "";
  return parts;
}
