/*
 * Registers the orvix: scheme with WebKit and answers its requests from the program's folders.
 * Serve resolves the address to a resource, checks who is asking, and only then opens a file or
 * hands the request to the desktop hosts. Kept games get extra treatment: their recorded content
 * types replace the resource's own, and their metadata is rewritten with the saves to play. One
 * SchemeState, owned by the registration, carries the folders and the metadata cache from request
 * to request. OnRequest turns an escaping exception into a refusal.
 */
#include "platform/OrvixScheme.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "library/KeptGame.h"
#include "platform/DesktopHosts.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/MoviesFolder.h"
#include "platform/PlayerViews.h"
#include "platform/SchemePaths.h"
#include "tabs/MovieSaves.h"

namespace {

// `metadata` is built from folders.flash, so `folders` must stay declared before it.
struct SchemeState {
  OrvixSchemeFolders folders;
  std::function<bool(WebKitWebView*)> isSideView;
  KeptMetadataCache metadata{folders.flash};
};

void Refuse(WebKitURISchemeRequest* request, GIOErrorEnum code) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* what = code == G_IO_ERROR_PERMISSION_DENIED ? "refused"
                     : code == G_IO_ERROR_NOT_FOUND       ? "not found"
                                                          : "failed";
  // The address goes in as an argument, not as the format, so a percent sign in it is harmless.
  // The error stays ours and is freed once WebKit has been told.
  GError* error = g_error_new(G_IO_ERROR, code, "%s: %s", what, uri ? uri : "");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Data, Lists, Ruffle, Flash and Pictures are folders to which the resource's name is added;
// Player and Texts give one full file path whatever the name. An empty lists folder falls back to
// the data folder. Local, Start and Bundle have no path here and give an empty one, so Serve must
// branch off to them first.
std::string PathOf(const OrvixSchemeFolders& f, const OrvixResource& r) {
  auto in = [&](const std::string& folder) { return folder + "/" + r.file; };
  switch (r.folder) {
    case OrvixFolder::Data:
      return in(f.data);
    case OrvixFolder::Lists:
      return in(f.lists.empty() ? f.data : f.lists);
    case OrvixFolder::Ruffle:
      return in(f.ruffle);
    case OrvixFolder::Player:
      return f.player;
    case OrvixFolder::Flash:
    case OrvixFolder::Pictures:
      return in(f.flash);
    case OrvixFolder::Local:
    case OrvixFolder::Start:
    case OrvixFolder::Bundle:
      break;
    case OrvixFolder::Texts:
      // Without a set texts file, the choice follows the catalogue in use at the time of the
      // request.
      return f.texts.empty() ? ShippedDataPath(PageTextsFile(ChosenCatalogue())) : f.texts;
  }
  return {};
}

// The content type that a kept game's metadata records for the file `res`
// names; empty when there is none or the metadata cannot be read.
std::string RecordedType(SchemeState& state, const OrvixResource& res) {
  const KnownMetadata* kept = state.metadata.Get(res.metadata, true);
  if (!kept) return "";
  // Types are keyed by the name without its folder: "g/a.swf" looks up "a.swf". With no slash,
  // find gives npos, and npos + 1 wraps to 0, so the whole name is used.
  auto type = kept->types.find(res.file.substr(res.file.find('/') + 1));
  return type == kept->types.end() ? "" : type->second;
}

// The metadata of the kept game `stamp` as its player is given it: as kept,
// with the newest kept copy of each save its movie shares with other games
// of its site; nothing when the file is no kept game's metadata.
std::optional<std::string> PlayedMetadata(SchemeState& state, const std::string& stamp) {
  // Read fails for a file that is no kept game's metadata, and the other games are then not looked
  // at.
  std::optional<KeptMetadataCache::Whole> kept = state.metadata.Read(KeptMetadataName(stamp));
  if (!kept) return std::nullopt;
  std::vector<KeptSavesOf> others;
  state.metadata.ForEachKept([&](const std::string& other, const KnownMetadata& known) {
    // Only the address of the saves is stored. It points into the cache and stays good because
    // each stamp is visited once and nothing asks the cache again before the choice below is made.
    if (other != stamp && known.sound && !known.saves.empty()) others.push_back({other, &known.saves});
  });
  // The game's own saves come from the fresh read, those of the others from the cache; the choice
  // is then written into this game's tree.
  SavesToPlay play = ChooseSavesToPlay(kept->game.movie, {stamp, &kept->game.saves}, others);
  return WritePlayedMetadata(kept->tree, play.values, play.from);
}

// A kept game's picture: read whole from the file itself, never through a
// link, and only while it is of a picture's size.
void ServePicture(WebKitURISchemeRequest* request, const OrvixResource& res, const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  std::string bytes;
  // The checks run in this order because st is filled only when fstat succeeds. A failed check, an
  // empty file or one over the limit leaves `bytes` empty, which is answered below as not found.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<std::uint64_t>(st.st_size) <= kKeptPictureMaxBytes) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // read may return less than asked, and a signal may interrupt it, so the loop continues from
    // what is done. It stops early at an error or when the file has become shorter.
    while (done < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Cut to what was really read, so that the length announced matches the bytes sent.
    bytes.resize(done);
  }
  if (fd >= 0) close(fd);
  if (bytes.empty()) return Refuse(request, G_IO_ERROR_NOT_FOUND);
  const gint64 size = static_cast<gint64>(bytes.size());
  // The bytes are copied, so the stream does not depend on the local string after this function
  // returns.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  auto stream = GObjectPtr<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(data));
  g_bytes_unref(data);
  auto response = GObjectPtr<WebKitURISchemeResponse>::Adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), res.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : res.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  soup_message_headers_set_content_length(headers, size);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Answers the request (always, before returning normally).
void Serve(WebKitURISchemeRequest* request, SchemeState& state) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  OrvixLookup lookup = ResolveOrvixUri(uri ? uri : "");
  if (!lookup.ok())
    return Refuse(request, lookup.refusal == OrvixRefusal::Denied ? G_IO_ERROR_PERMISSION_DENIED
                                                                  : G_IO_ERROR_NOT_FOUND);
  OrvixResource& res = *lookup.resource;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  // The Data host is for side views alone; a request without a view, or a missing isSideView,
  // counts as no.
  if (res.host == OrvixHost::Data && (!view || !state.isSideView || !state.isSideView(view)))
    return Refuse(request, G_IO_ERROR_PERMISSION_DENIED);
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  // Requests may come without headers, an Origin or a view; what is missing is passed to
  // OrvixMayRead as an empty string.
  const char* origin = asked ? soup_message_headers_get_one(asked, "Origin") : nullptr;
  const char* top = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string keptGame = KeptGameOf(view);
  if (!OrvixMayRead(res, {origin ? origin : "", top ? top : "", IsPlayerView(view), keptGame}))
    return Refuse(request, G_IO_ERROR_PERMISSION_DENIED);
  // Handled before the paths below, since PathOf has none for these hosts.
  if (res.host == OrvixHost::Local || res.host == OrvixHost::Start || res.host == OrvixHost::Bundle)
    return ServeDesktopHost(request, res);
  if (res.folder == OrvixFolder::Pictures) return ServePicture(request, res, PathOf(state.folders, res));
  // Names in the movies folder are opened without following links; the program's other files may
  // be links.
  OpenedFile file = res.folder == OrvixFolder::Flash ? OpenInMovies(state.folders.flash, res.file)
                                                     : OpenRegularFile(PathOf(state.folders, res));
  if (!file) return Refuse(request, G_IO_ERROR_NOT_FOUND);
  if (!res.metadata.empty()) {
    // An empty recorded type leaves the one already in the resource.
    if (std::string type = RecordedType(state, res); !type.empty()) SetContentType(res, std::move(type));
  }
  // Only the Flash host can name a kept game here, and only its metadata file is rewritten; the
  // game's other files go out as stored.
  std::optional<std::string> stamp = res.host == OrvixHost::Flash ? KeptStamp(res.file) : std::nullopt;
  if (stamp && res.file == KeptMetadataName(*stamp)) {
    // When nothing comes back, the stream opened above is still unread, as the cache opens the
    // file for itself, and the file goes out as it is.
    if (std::optional<std::string> played = PlayedMetadata(state, *stamp)) {
      GBytes* bytes = g_bytes_new(played->data(), played->size());
      // Stream and size must be replaced together: the size is used for the response and its
      // length header, and the rewritten text can differ in length from the file.
      file.stream = GObjectPtr<GInputStream>::Adopt(g_memory_input_stream_new_from_bytes(bytes));
      file.size = static_cast<gint64>(played->size());
      g_bytes_unref(bytes);
    }
  }
  // Taken only now, after a possible replacement of the stream.
  const gint64 size = file.size;

  // WebKit reads the stream asynchronously.
  auto response = GObjectPtr<WebKitURISchemeResponse>::Adopt(
      webkit_uri_scheme_response_new(file.stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), res.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : res.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  // Pages see the length only as a header (Ruffle's loading progress reads it).
  soup_message_headers_set_content_length(headers, size);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void OnRequest(WebKitURISchemeRequest* request, gpointer data) {
  // Serve gives its answer as its last act, so an exception from it leaves the request open and
  // `answered` false.
  bool answered = Guarded(
      [&] {
        Serve(request, *static_cast<SchemeState*>(data));
        return true;
      },
      false);
  // A request left unanswered would keep its page loading for ever.
  if (!answered) Refuse(request, G_IO_ERROR_FAILED);
}

}  // namespace

void RefuseOrvixRequest(WebKitURISchemeRequest* request, GIOErrorEnum code) { Refuse(request, code); }

void RegisterOrvixScheme(WebKitWebContext* context, OrvixSchemeFolders folders,
                         std::function<bool(WebKitWebView*)> isSideView) {
  // Lives as long as the registration, which deletes it through the function passed below;
  // whatever isSideView refers to must last as long.
  auto* state = new SchemeState{std::move(folders), std::move(isSideView)};
  webkit_web_context_register_uri_scheme(context, "orvix", OnRequest, state,
                                         [](gpointer p) { delete static_cast<SchemeState*>(p); });
  // Secure: not mixed content in any page. CORS-enabled: fetch() reaches it
  // and the Access-Control headers decide. Not "local": web pages must be
  // able to load Ruffle from it.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvix");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvix");
}
