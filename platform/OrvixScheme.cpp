#include "platform/OrvixScheme.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "config/ProgramPaths.h"
#include "config/Translation.h"
#include "library/KeptGame.h"
#include "platform/DesktopHosts.h"
#include "platform/GObjectPtr.h"
#include "platform/GuardedCallback.h"
#include "platform/PlayerViews.h"
#include "platform/SchemePaths.h"

namespace {

struct SchemeState {
  OrvixSchemeFolders folders;
  std::function<bool(WebKitWebView*)> isSideView;
};

void Refuse(WebKitURISchemeRequest* request, GIOErrorEnum code) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* what = code == G_IO_ERROR_PERMISSION_DENIED ? "refused"
                     : code == G_IO_ERROR_NOT_FOUND       ? "not found"
                                                          : "failed";
  GError* error = g_error_new(G_IO_ERROR, code, "%s: %s", what, uri ? uri : "");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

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
      return in(f.flash);
    case OrvixFolder::Local:
    case OrvixFolder::Start:
      break;
    case OrvixFolder::Texts:
      return f.texts.empty() ? ShippedDataPath(PageTextsFile(ChosenCatalogue())) : f.texts;
  }
  return {};
}

// An opened regular file: its stream and its size.
struct OpenedFile {
  GObjectPtr<GInputStream> stream;
  gint64 size = -1;
  explicit operator bool() const { return static_cast<bool>(stream); }
};

// Opens `name` inside the folder `dir` refers to; `follow` says whether a
// link may be followed. Without blocking (a FIFO) and judged on what was
// opened: anything but a regular file gives nothing.
OpenedFile OpenRegularAt(int dir, const std::string& name, bool follow) {
  int fd = openat(dir, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return {};
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {};
  }
  return {GObjectPtr<GInputStream>::Adopt(g_unix_input_stream_new(fd, TRUE)), static_cast<gint64>(st.st_size)};
}

// A file at a full path; the program's own folders may be links.
OpenedFile OpenRegularFile(const std::string& path) { return OpenRegularAt(AT_FDCWD, path, true); }

// A file of the movies folder by its name there ("<name>" or
// "<folder>/<name>"): no link is followed on the way, so nothing a download
// left there can point outside. The folder itself is the user's to place.
OpenedFile OpenInMovies(const std::string& flash, const std::string& relative) {
  int dir = open(flash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::string_view rest = relative;
  for (auto slash = rest.find('/'); dir >= 0 && slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string part(rest.substr(0, slash));
    int next = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    dir = next;
    rest.remove_prefix(slash + 1);
  }
  if (dir < 0) return {};
  OpenedFile opened = OpenRegularAt(dir, std::string(rest), false);
  close(dir);
  return opened;
}

// The content type that a kept game's metadata records for the file `res`
// names; empty when there is none or the metadata cannot be read.
std::string RecordedType(const OrvixSchemeFolders& f, const OrvixResource& res) {
  // Far more than any game's metadata; a larger file is no metadata of ours.
  constexpr gint64 kMetadataLimit = 64 << 20;
  OpenedFile file = OpenInMovies(f.flash, res.metadata);
  if (!file || file.size > kMetadataLimit) return "";
  std::string text(static_cast<std::size_t>(file.size), '\0');
  gsize read = 0;
  if (!g_input_stream_read_all(file.stream.get(), text.data(), text.size(), &read, nullptr, nullptr)) return "";
  text.resize(read);
  std::optional<KeptGame> game = ReadKeptGame(text);
  return game ? KeptFileType(*game, res.file.substr(res.file.find('/') + 1)) : "";
}

// Answers the request (always, before returning normally).
void Serve(WebKitURISchemeRequest* request, const SchemeState& state) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  OrvixLookup lookup = ResolveOrvixUri(uri ? uri : "");
  if (!lookup.ok())
    return Refuse(request, lookup.refusal == OrvixRefusal::Denied ? G_IO_ERROR_PERMISSION_DENIED
                                                                  : G_IO_ERROR_NOT_FOUND);
  OrvixResource& res = *lookup.resource;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (res.host == OrvixHost::Data && (!view || !state.isSideView || !state.isSideView(view)))
    return Refuse(request, G_IO_ERROR_PERMISSION_DENIED);
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = asked ? soup_message_headers_get_one(asked, "Origin") : nullptr;
  const char* top = view ? webkit_web_view_get_uri(view) : nullptr;
  const std::string keptGame = KeptGameOf(view);
  if (!OrvixMayRead(res, {origin ? origin : "", top ? top : "", IsPlayerView(view), keptGame}))
    return Refuse(request, G_IO_ERROR_PERMISSION_DENIED);
  if (res.host == OrvixHost::Local || res.host == OrvixHost::Start) return ServeDesktopHost(request, res);
  OpenedFile file = res.folder == OrvixFolder::Flash ? OpenInMovies(state.folders.flash, res.file)
                                                     : OpenRegularFile(PathOf(state.folders, res));
  if (!file) return Refuse(request, G_IO_ERROR_NOT_FOUND);
  const gint64 size = file.size;
  if (!res.metadata.empty()) {
    if (std::string type = RecordedType(state.folders, res); !type.empty()) SetContentType(res, std::move(type));
  }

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
  bool answered = Guarded(
      [&] {
        Serve(request, *static_cast<const SchemeState*>(data));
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
